// The command line: the working folder option, its "~", a new folder made ready, and the
// report that --last stands for at a given moment.
#include "CommandLine.h"
#include "CommandFacts.h"
#include "Settings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

TEST(CommandLine, WorkDirOptionAndItsResolution) {
    struct Case {
        QStringList args;
        QString workDir;
        bool error;
    };
    const Case cases[] = {
        {{"korvel"}, "", false},
        {{"korvel", "--workdir", "/srv/korvel"}, "/srv/korvel", false},
        {{"korvel", "--device", "/dev/ttyUSB0", "--workdir", "~/korvel-station"},
         "~/korvel-station",
         false},
        {{"korvel", "--workdir"}, "", true},
        {{"korvel", "--workdir", ""}, "", true},
        {{"korvel", "--export", "journal", "--date", "2010-01-05", "--pdf", "j.pdf", "--workdir",
          "/srv/k"},
         "/srv/k",
         false},
    };
    for (const Case& c : cases) {
        const CommandLine cl = CommandLine::parse(c.args);
        EXPECT_EQ(cl.workDir, c.workDir) << c.args.join(' ').toStdString();
        EXPECT_EQ(!cl.error.isEmpty(), c.error) << c.args.join(' ').toStdString();
    }
    // One default working folder, wherever the station is started.
    EXPECT_EQ(CommandLine::resolveWorkDir(""), QDir::homePath() + "/korvel-station");
    EXPECT_EQ(CommandLine::resolveWorkDir("~/korvel-station"),
              QDir::homePath() + "/korvel-station");
    EXPECT_EQ(CommandLine::resolveWorkDir("~"), QDir::homePath());
    EXPECT_EQ(CommandLine::resolveWorkDir("/srv//korvel/"), "/srv/korvel");
    EXPECT_EQ(CommandLine::resolveWorkDir("rel"), QDir::currentPath() + "/rel");
    EXPECT_TRUE(CommandLine::usage("/srv/korvel").endsWith("Working folder: /srv/korvel\n"));
    EXPECT_TRUE(CommandLine::usage().contains("--workdir DIR"));
}

TEST(CommandLine, TheScaleOption) {
    struct Case {
        QStringList args;
        double scale;
        bool error;
    };
    const Case cases[] = {
        {{"korvel"}, CommandLine::kScaleNotGiven, false},
        {{"korvel", "--scale", "auto"}, Settings::kAutoScale, false},
        {{"korvel", "--scale", "1"}, 1.0, false},
        {{"korvel", "--scale", "1.4"}, 1.4, false},
        {{"korvel", "--scale", "4", "--workdir", "/srv/k"}, 4.0, false},
        {{"korvel", "--scale"}, CommandLine::kScaleNotGiven, true},
        {{"korvel", "--scale", "0.9"}, CommandLine::kScaleNotGiven, true},
        {{"korvel", "--scale", "5"}, CommandLine::kScaleNotGiven, true},
        {{"korvel", "--scale", "large"}, CommandLine::kScaleNotGiven, true},
    };
    for (const Case& c : cases) {
        const CommandLine cl = CommandLine::parse(c.args);
        EXPECT_EQ(!cl.error.isEmpty(), c.error) << c.args.join(' ').toStdString();
        if (!c.error) {
            EXPECT_EQ(cl.scale, c.scale) << c.args.join(' ').toStdString();
        }
    }
    EXPECT_TRUE(CommandLine::usage().contains("--scale N|auto"));
}

TEST(CommandLine, ANewWorkingFolderIsCreatedWithTheSampleLanguageFile) {
    QTemporaryDir dir;
    const QString sample = dir.filePath("english.ini");
    {
        QFile f(sample);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Main]\r\n");
    }
    const QString work = dir.filePath("a/korvel-station");
    QString error;
    ASSERT_TRUE(CommandLine::prepareWorkDir(work, sample, &error)) << error.toStdString();
    EXPECT_TRUE(QFile::exists(work + "/english.ini"));
    // An operator's own edits of the copy are kept.
    {
        QFile f(work + "/english.ini");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("edited");
    }
    ASSERT_TRUE(CommandLine::prepareWorkDir(work, sample, &error));
    {
        QFile f(work + "/english.ini");
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), "edited");
    }
    // A folder that existed already is used as it is: a sample removed stays removed.
    ASSERT_TRUE(QFile::remove(work + "/english.ini"));
    ASSERT_TRUE(CommandLine::prepareWorkDir(work, sample, &error));
    EXPECT_FALSE(QFile::exists(work + "/english.ini"));
    // A folder that cannot be made is told.
    EXPECT_FALSE(CommandLine::prepareWorkDir(sample + "/sub", sample, &error));
    EXPECT_FALSE(error.isEmpty());
}

// --last files the report of the shift that ended most recently: shift 1 of a date runs from
// 22:00 of the day before to 06:00, shift 2 to 14:00, shift 3 to 22:00. A day's report
// (protocol, journal, history) is the last whole day, yesterday.
TEST(CommandLine, LastStandsForTheShiftThatEndedLastOrYesterday) {
    const QDate d(2010, 3, 5);
    const QDate before = d.addDays(-1);
    struct Case {
        QTime at;
        QDate date;
        int shift;
    };
    const Case cases[] = {
        {QTime(5, 59), before, 3}, // shift 1 still runs: the last one ended is yesterday's 3
        {QTime(6, 0), d, 1},       // shift 1 has just ended
        {QTime(6, 5), d, 1},       {QTime(13, 59), d, 1},
        {QTime(14, 5), d, 2},      {QTime(21, 59), d, 2},
        {QTime(22, 5), d, 3},      {QTime(23, 59), d, 3}, // shift 1 of the next day runs
        {QTime(0, 5), before, 3},
    };
    for (const Case& c : cases) {
        const QDateTime now(d, c.at);
        const CommandLine::Period shift = CommandLine::lastEnded(QStringLiteral("shift"), now);
        EXPECT_EQ(shift.date, c.date) << c.at.toString().toStdString();
        EXPECT_EQ(shift.shift, c.shift) << c.at.toString().toStdString();
        for (const char* kind : {"protocol", "journal", "history"}) {
            const CommandLine::Period day = CommandLine::lastEnded(QString::fromLatin1(kind), now);
            EXPECT_EQ(day.date, before) << kind << " at " << c.at.toString().toStdString();
            EXPECT_EQ(day.shift, 0) << kind;
        }
    }
}

TEST(CommandLine, LastInPlaceOfDateAndShift) {
    struct Case {
        QStringList args;
        bool error;
    };
    const Case cases[] = {
        {{"korvel", "--export", "shift", "--last", "--pdf", "/srv/reports/"}, false},
        {{"korvel", "--export", "protocol", "--last", "--pdf", "/srv/reports/"}, false},
        {{"korvel", "--export", "journal", "--last", "--pdf", "j.pdf"}, false},
        {{"korvel", "--export", "history", "--last", "--doser", "2", "--pdf", "h.pdf"}, false},
        // The date and the shift are the program's to work out, never given as well.
        {{"korvel", "--export", "shift", "--last", "--shift", "1", "--pdf", "s.pdf"}, true},
        {{"korvel", "--export", "journal", "--last", "--date", "2010-03-05", "--pdf", "j.pdf"},
         true},
        {{"korvel", "--export", "history", "--last", "--pdf", "h.pdf"}, true},
        {{"korvel", "--export", "shift", "--last"}, true},
        {{"korvel", "--last"}, true},
        {{"korvel", "--export", "shift", "--pdf", "s.pdf"}, true},
    };
    for (const Case& c : cases) {
        const CommandLine cl = CommandLine::parse(c.args);
        EXPECT_EQ(!cl.error.isEmpty(), c.error)
            << c.args.join(' ').toStdString() << ": " << cl.error.toStdString();
        if (!c.error) {
            EXPECT_TRUE(cl.last) << c.args.join(' ').toStdString();
        }
    }
    EXPECT_TRUE(CommandLine::usage().contains("--last"));
}

// What --help and the manual page say is what the program does: every option they list is
// one the command line takes, and every key the station writes into its settings is listed
// with its default.
TEST(CommandFacts, TheDocumentedOptionsAndKeysAreTheProgramsOwn) {
    for (const facts::Option& o : facts::options()) {
        QStringList args = {"korvel", QString::fromLatin1(o.name)};
        if (o.value)
            args << (QLatin1String(o.name) == QLatin1String("--scale")    ? "2"
                     : QLatin1String(o.name) == QLatin1String("--export") ? "journal"
                     : QLatin1String(o.name) == QLatin1String("--date")   ? "2010-03-05"
                     : QLatin1String(o.name) == QLatin1String("--shift") ||
                             QLatin1String(o.name) == QLatin1String("--doser")
                         ? "1"
                         : "x");
        const CommandLine cl = CommandLine::parse(args);
        EXPECT_FALSE(cl.error.startsWith("unknown argument")) << o.name;
        EXPECT_TRUE(CommandLine::usage().contains(QLatin1String(o.name))) << o.name;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath("korvel.ini");
    Settings written;
    written.Device = "/dev/serial/by-id/usb-plant";
    written.Language = "english.ini";
    ASSERT_TRUE(written.save(path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    int keys = 0;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const int eq = line.indexOf('=');
        if (eq <= 0)
            continue;
        const QString key = QString::fromLatin1(line.left(eq)).trimmed();
        ++keys;
        const auto& listed = facts::settingKeys();
        EXPECT_TRUE(std::any_of(listed.begin(), listed.end(),
                                [&](const facts::SettingKey& k) {
                                    return QLatin1String(k.section) == QLatin1String("Data") &&
                                           QLatin1String(k.key) == key;
                                }))
            << key.toStdString() << " is written but not documented";
    }
    EXPECT_EQ(keys, 6); // ComPort, MaxArhDay, ComSpeed, Language, Horn, Device
    // The defaults documented are the ones the station takes without a file.
    const Settings defaults = Settings::load(dir.filePath("none.ini"));
    const std::map<QString, int> numbers = {{"ComPort", defaults.ComPort},
                                            {"MaxArhDay", defaults.MaxArhDay},
                                            {"ComSpeed", defaults.ComSpeed},
                                            {"Horn", defaults.Horn}};
    for (const facts::SettingKey& k : facts::settingKeys()) {
        const auto number = numbers.find(QLatin1String(k.key));
        if (number != numbers.end()) {
            EXPECT_EQ(k.byDefault, QString::number(number->second)) << k.key;
        }
    }
}

} // namespace
