/*
 * Turns the program's arguments into a CommandLine, tells which report --last means at a given
 * moment, and finds and prepares the working folder. parse walks the arguments once and stops at
 * the first error it sets; only when all of them parsed does it check how the export options
 * combine. resolveWorkDir gives the absolute folder that prepareWorkDir then creates, seeding a
 * new one with the language file that sampleLanguageFile finds beside the program.
 */
#include "CommandLine.h"

#include "CommandFacts.h"
#include "Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// Takes the argument after args[i] as the option's value and moves i onto it, so the caller's loop
// skips it. When there is no next argument, or the next one starts with "--", it sets *error
// instead and leaves i unchanged: "--device --mqtt x" gives "--device needs a value".
bool takeValue(const QStringList& args, int& i, QString* value, QString* error) {
    if (i + 1 >= args.size() || args[i + 1].startsWith(QLatin1String("--"))) {
        *error = QStringLiteral("%1 needs a value").arg(args[i]);
        return false;
    }
    *value = args[++i];
    return true;
}
} // namespace

CommandLine CommandLine::parse(const QStringList& args) {
    CommandLine c;
    // Starts at 1 to skip the program name; the loop ends at the first error, so only that error
    // is reported.
    for (int i = 1; i < args.size() && c.error.isEmpty(); ++i) {
        const QString& a = args[i];
        QString v;
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            c.help = true;
        } else if (a == QLatin1String("--version")) {
            c.version = true;
        } else if (a == QLatin1String("--device")) {
            takeValue(args, i, &c.device, &c.error);
        } else if (a == QLatin1String("--mqtt")) {
            takeValue(args, i, &c.mqtt, &c.error);
        } else if (a == QLatin1String("--scale")) {
            if (takeValue(args, i, &v, &c.error) && !Settings::parseScale(v, &c.scale))
                c.error = QStringLiteral("--scale takes a number from 1 to 4 or auto: %1").arg(v);
        } else if (a == QLatin1String("--workdir")) {
            // An empty value such as --workdir '' passes takeValue but names no folder.
            if (takeValue(args, i, &c.workDir, &c.error) && c.workDir.isEmpty())
                c.error = QStringLiteral("--workdir needs a folder");
        } else if (a == QLatin1String("--export")) {
            if (takeValue(args, i, &c.exportKind, &c.error) &&
                !QStringList({"protocol", "journal", "shift", "history"}).contains(c.exportKind))
                c.error = QStringLiteral("unknown report kind: %1").arg(c.exportKind);
        } else if (a == QLatin1String("--date")) {
            if (takeValue(args, i, &v, &c.error)) {
                // Only the ISO form YYYY-MM-DD is accepted; a day that does not exist in its month
                // is invalid too.
                c.date = QDate::fromString(v, Qt::ISODate);
                if (!c.date.isValid())
                    c.error = QStringLiteral("not a date (YYYY-MM-DD): %1").arg(v);
            }
        } else if (a == QLatin1String("--shift") || a == QLatin1String("--doser")) {
            if (takeValue(args, i, &v, &c.error)) {
                bool ok = false;
                const int n = v.toInt(&ok);
                // One check serves both options, each with its own upper bound: "--doser 7" gives
                // "--doser takes 1 to 6: 7", and a value that is not a number fails toInt's ok.
                const int max = a == QLatin1String("--shift") ? 3 : 6;
                if (!ok || n < 1 || n > max)
                    c.error = QStringLiteral("%1 takes 1 to %2: %3").arg(a).arg(max).arg(v);
                else
                    (a == QLatin1String("--shift") ? c.shift : c.doser) = n;
            }
        } else if (a == QLatin1String("--last")) {
            c.last = true;
        } else if (a == QLatin1String("--pdf")) {
            takeValue(args, i, &c.pdf, &c.error);
        } else {
            c.error = QStringLiteral("unknown argument: %1").arg(a);
        }
    }
    // The combination rules run only after every argument parsed cleanly, and in a fixed order, so
    // the first rule broken is the one reported.
    if (c.error.isEmpty() && c.last && c.exportKind.isEmpty())
        c.error = QStringLiteral("--last goes with --export");
    // An export needs a period (--last, or --date with --shift for a shift report) and a --pdf
    // target; a history chart also needs a doser. Without --export, options such as --date,
    // --shift, --doser and --pdf are accepted and left unused.
    if (c.error.isEmpty() && !c.exportKind.isEmpty()) {
        if (c.last && c.date.isValid())
            c.error = QStringLiteral("--last and --date exclude each other");
        else if (c.last && c.shift != 0)
            c.error = QStringLiteral("--last and --shift exclude each other: --last takes the "
                                     "shift that ended last");
        else if (!c.last && !c.date.isValid())
            c.error = QStringLiteral("--export needs --date YYYY-MM-DD or --last");
        else if (c.pdf.isEmpty())
            c.error = QStringLiteral("--export needs --pdf FILE or FOLDER");
        else if (c.exportKind == QLatin1String("shift") && c.shift == 0 && !c.last)
            c.error = QStringLiteral("a shift report needs --shift 1, 2 or 3");
        else if (c.exportKind == QLatin1String("history") && c.doser == 0)
            c.error = QStringLiteral("a history chart needs --doser 1 to 6");
    }
    return c;
}

CommandLine::Period CommandLine::lastEnded(const QString& kind, const QDateTime& now) {
    const QDate today = now.date();
    // Every report other than a shift report covers a whole day, so the last one that ended is
    // yesterday's.
    if (kind != QLatin1String("shift"))
        return {today.addDays(-1), 0};
    const QTime t = now.time();
    // Each boundary belongs to the shift that starts then: at 15:30 this returns today's shift 2,
    // which ended at 14:00, and at 22:00 sharp it returns shift 3.
    if (t >= QTime(22, 0))
        return {today, 3};
    if (t >= QTime(14, 0))
        return {today, 2};
    if (t >= QTime(6, 0))
        return {today, 1};
    // Shift 1 of today still runs: the last one that ended is yesterday's third.
    return {today.addDays(-1), 3};
}

QString CommandLine::usage(const QString& workDir) {
    return facts::helpText(workDir);
}

QString CommandLine::resolveWorkDir(const QString& given) {
    // Only "~" and "~/..." are expanded; "~name" stays a relative name. A relative path is
    // resolved against the current folder, and cleanPath folds "." and "..", so "~/a/../b" becomes
    // b in the home folder.
    QString path = given.isEmpty() ? QString::fromLatin1(kDefaultWorkDir) : given;
    if (path == QLatin1String("~"))
        path = QDir::homePath();
    else if (path.startsWith(QLatin1String("~/")))
        path = QDir::homePath() + path.mid(1);
    return QDir::cleanPath(QDir::current().absoluteFilePath(path));
}

bool CommandLine::prepareWorkDir(const QString& dir, const QString& sample, QString* error) {
    // This is checked before mkpath, which also succeeds for a folder that already exists, so the
    // two cases can be told apart.
    const bool existed = QFileInfo(dir).isDir();
    if (!QDir().mkpath(dir)) {
        if (error)
            *error = QStringLiteral("cannot create the working folder %1").arg(dir);
        return false;
    }
    // A new folder gets the sample; an operator who removed it from a folder in use keeps it
    // removed.
    if (!existed && !sample.isEmpty()) {
        const QString copy = dir + QLatin1Char('/') + QFileInfo(sample).fileName();
        // An existing copy is never overwritten, and a failed copy is not treated as an error.
        if (!QFileInfo::exists(copy))
            QFile::copy(sample, copy); // a folder without it still works, in Russian
    }
    return true;
}

QString CommandLine::sampleLanguageFile() {
    // The program's own path, read through the Linux /proc link, so the sample is found wherever
    // the program was started from.
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    const QDir bin = QFileInfo(program).absoluteDir();
    // The installed layout is tried before the build tree's.
    for (const QString& candidate :
         {bin.filePath(QStringLiteral("../share/korvel/lang/english.ini")),
          bin.filePath(QStringLiteral("../lang/english.ini"))})
        if (QFileInfo::exists(candidate))
            return QDir::cleanPath(candidate);
    return {};
}
