#include "Fonts.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QtEndian>

namespace {
const char* const kWineFonts = "/usr/share/wine/fonts/";
const QString kTahoma = QStringLiteral("Tahoma");
const QString kSansSerif = QStringLiteral("MS Sans Serif");
// The largest size drawn from the bold bitmap strikes of Tahoma Bold.
constexpr int kLargestBoldStrike = 12;
// The weight the bold face is registered with: below bold, so that the engine emboldens it.
constexpr int kBoldFaceWeightClass = 600;
bool designFaces = false;
double scale = 1.0;

bool registered(const QString& family) {
    return QFontDatabase::families().contains(family);
}

// Tahoma Bold as a face the font engine emboldens: its weight class below 700 and neither
// the bold bit of OS/2 nor that of head set. Its glyphs, advances and strikes stay as they are.
QByteArray emboldenedBoldFace(QByteArray data) {
    if (data.size() < 12)
        return {};
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
    const int tables = qFromBigEndian<quint16>(bytes + 4);
    if (12 + 16 * tables > data.size())
        return {};
    bool os2 = false;
    bool head = false;
    for (int i = 0; i < tables; ++i) {
        const uchar* entry = bytes + 12 + 16 * i;
        const QByteArray tag(reinterpret_cast<const char*>(entry), 4);
        const quint32 offset = qFromBigEndian<quint32>(entry + 8);
        if (tag == "OS/2" && offset + 64 <= quint32(data.size())) {
            qToBigEndian<quint16>(kBoldFaceWeightClass, data.data() + offset + 4);
            const quint16 selection = qFromBigEndian<quint16>(bytes + offset + 62);
            qToBigEndian<quint16>(quint16((selection & ~0x20) | 0x40), data.data() + offset + 62);
            os2 = true;
        } else if (tag == "head" && offset + 46 <= quint32(data.size())) {
            const quint16 macStyle = qFromBigEndian<quint16>(bytes + offset + 44);
            qToBigEndian<quint16>(quint16(macStyle & ~1), data.data() + offset + 44);
            head = true;
        }
    }
    return os2 && head ? data : QByteArray();
}

void addBoldFace(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray face = emboldenedBoldFace(file.readAll());
    if (!face.isEmpty())
        QFontDatabase::addApplicationFontFromData(face);
}

int pixelSizeOf(const QFont& font) {
    if (font.pixelSize() > 0)
        return font.pixelSize();
    // Points at the design resolution of 96 dots per inch, as the font engine rounds them.
    return qMax(1, qRound(font.pointSizeF() * 96.0 / 72.0));
}
} // namespace

double designScale() {
    return scale;
}

void installFontSubstitutions() {
    // Application fonts and substitutions belong to Qt's font database, which is one per
    // process; the faces are added once (adding a file twice registers it twice) and the
    // substitutions set again on every call, on the window thread.
    static bool added = false;
    const QString dir = QLatin1String(kWineFonts);
    if (!added) {
        // The factor the application draws at, settled before it was made.
        if (const auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            scale = app->devicePixelRatio();
        if (QFile::exists(dir + QLatin1String("tahoma.ttf")))
            QFontDatabase::addApplicationFont(dir + QLatin1String("tahoma.ttf"));
        addBoldFace(dir + QLatin1String("tahomabd.ttf"));
        // The bitmap face only where it is drawn at its own pixels.
        if (scale == 1.0 && QFile::exists(dir + QLatin1String("ms_sans_serif.ttf")))
            QFontDatabase::addApplicationFont(dir + QLatin1String("ms_sans_serif.ttf"));
    }
    added = true;
    const bool tahoma = registered(kTahoma);
    const bool sansSerif = registered(kSansSerif);
    designFaces = tahoma && (sansSerif || scale != 1.0);
    if (!sansSerif)
        QFont::insertSubstitution(kSansSerif, tahoma ? kTahoma : QStringLiteral("DejaVu Sans"));
    if (!tahoma)
        QFont::insertSubstitution(kTahoma, QStringLiteral("DejaVu Sans"));
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Bookman Old Style"), QStringLiteral("URW Bookman"));
    QApplication::setFont(designPixelFont(kSansSerif, 11));
}

bool designFontsPresent() {
    return designFaces;
}

QFont designFont(const QFont& font) {
    QFont f = font;
    const bool bold = f.weight() > QFont::Medium;
    const QString family = f.family();
    const bool sansSerif = family.compare(kSansSerif, Qt::CaseInsensitive) == 0;
    if (sansSerif && (bold || scale != 1.0)) {
        const int pixels = pixelSizeOf(f);
        f.setFamily(kTahoma);
        f.setPixelSize(pixels);
    }
    if (bold && (sansSerif || family.compare(kTahoma, Qt::CaseInsensitive) == 0)) {
        if (scale == 1.0 && pixelSizeOf(f) <= kLargestBoldStrike) {
            // The bold strike itself, as it is: not emboldened once more, not smoothed.
            f.setWeight(QFont::DemiBold);
            f.setStyleStrategy(QFont::StyleStrategy(f.styleStrategy() | QFont::NoAntialias));
        } else {
            f.setWeight(QFont::Bold);
        }
    }
    return f;
}

QFont designPixelFont(const QString& family, int pixels, bool bold) {
    QFont f(family);
    f.setPixelSize(pixels);
    f.setBold(bold);
    return designFont(f);
}
