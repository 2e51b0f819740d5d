/*
 * Reads and writes section Data of the settings file through PrivateProfile, checking values on
 * the way in. Language must be a bare file name, Horn is forced to 0 or 1, and Scale must parse
 * into range. Any other failure falls back to a default. save writes each key in turn and reports
 * whether every write succeeded.
 */
#include "Settings.h"

#include "PrivateProfile.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
const QString kSection = QStringLiteral("Data");
}

QString Settings::filePath() {
    QString dir = qEnvironmentVariable("XDG_CONFIG_HOME");
    // With XDG_CONFIG_HOME unset and home /home/op, the path is /home/op/.config/korvel.ini.
    if (dir.isEmpty())
        dir = QDir::homePath() + QStringLiteral("/.config");
    return dir + QStringLiteral("/korvel.ini");
}

bool Settings::isBareFileName(const QString& name) {
    // No separator, and not one of the names of the folder itself or of its parent; dots
    // elsewhere in a name (plant..v2.ini) are part of the name.
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           name != QLatin1String(".") && name != QLatin1String("..");
}

bool Settings::parseScale(const QString& text, double* scale) {
    const QString t = text.trimmed();
    // Matching is done after trimming and ignores case, so " Auto " selects kAutoScale.
    if (t.compare(QLatin1String("auto"), Qt::CaseInsensitive) == 0) {
        *scale = kAutoScale;
        return true;
    }
    bool ok = false;
    const double value = t.toDouble(&ok);
    // The negated range test also rejects NaN. On any rejection *scale is left as it was: "0.5"
    // returns false.
    if (!ok || !(value >= 1.0 && value <= kMaxScale))
        return false;
    *scale = value;
    return true;
}

int Settings::rateIndex(int rate) {
    // A linear search of kRates; a rate not in the list gives -1.
    for (int i = 0; i < int(kRates.size()); ++i)
        if (kRates[i] == rate)
            return i;
    return -1;
}

Settings Settings::load(const QString& path) {
    const PrivateProfile ini(path);
    Settings s;
    s.ComPort = ini.readInt(kSection, QStringLiteral("ComPort"), kDefaultComPort);
    s.MaxArhDay = ini.readInt(kSection, QStringLiteral("MaxArhDay"), kDefaultMaxArhDay);
    s.ComSpeed = ini.readInt(kSection, QStringLiteral("ComSpeed"), kDefaultComSpeed);
    s.Language = ini.read(kSection, QStringLiteral("Language"), QString());
    // A Language such as "../ru.ini" is cleared, so it names no file and the built-in texts are
    // used.
    if (!isBareFileName(s.Language))
        s.Language.clear();
    // 0 stays 0; every other value read, and the default, becomes 1.
    s.Horn = ini.readInt(kSection, QStringLiteral("Horn"), 1) == 0 ? 0 : 1;
    s.Device = ini.read(kSection, QStringLiteral("Device"), QString());
    if (!parseScale(ini.read(kSection, QStringLiteral("Scale"), QString()), &s.Scale))
        s.Scale = 1.0;
    return s;
}

bool Settings::save(const QString& path) const {
    // The folder is created first because it may not exist on a first save; mkpath's result is not
    // checked, so a failure shows in the writes.
    QDir().mkpath(QFileInfo(path).absolutePath());
    bool ok =
        PrivateProfile::write(path, kSection, QStringLiteral("ComPort"), QString::number(ComPort));
    // The write comes before "&& ok", so every key is still attempted after an earlier failure,
    // and ok ends false if any write failed.
    ok = PrivateProfile::write(path, kSection, QStringLiteral("MaxArhDay"),
                               QString::number(MaxArhDay)) &&
         ok;
    ok = PrivateProfile::write(path, kSection, QStringLiteral("ComSpeed"),
                               QString::number(ComSpeed)) &&
         ok;
    ok = PrivateProfile::write(path, kSection, QStringLiteral("Language"), Language) && ok;
    ok = PrivateProfile::write(path, kSection, QStringLiteral("Horn"), QString::number(Horn)) && ok;
    // An empty Device writes nothing, so the file's Device key stays as it was.
    if (!Device.isEmpty())
        ok = PrivateProfile::write(path, kSection, QStringLiteral("Device"), Device) && ok;
    return ok;
}
