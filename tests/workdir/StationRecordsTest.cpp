// The station's records as the data module and the main window run them: a journal that
// fails from the first record is reported, kept journal records are written without waiting
// for the next event, and what is unwritten at exit is written at the next start. Each case
// runs in a child with a mount namespace of its own, so a file can be made read-only for
// root too.
#include "Controls.h"
#include "Cp1251.h"
#include "DailyTables.h"
#include "DataModule.h"
#include "EventList.h"
#include "MainTexts.h"
#include "MainUnitKorvel.h"
#include "PrivateProfile.h"
#include "Recovery.h"
#include "Sandbox.h"
#include "StationRoot.h"
#include "TestPaths.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <mutex>

#include <sys/mount.h>

namespace {

using sandbox::Findings;

std::vector<QString> journalTexts(const QString& workDir) {
    DbfReader r;
    std::vector<QString> out;
    if (!r.open(daily::fileName(workDir, daily::kJournal, QDate::currentDate()), nullptr))
        return out;
    for (int i = 0; i < r.recordCount(); ++i)
        out.push_back(r.text(i, 2));
    return out;
}

std::string join(const std::vector<QString>& v) {
    QStringList l;
    for (const QString& s : v)
        l << s;
    return l.join(" | ").toStdString();
}

// Settings and recovery files of the test's own, never the user's.
struct Homes {
    QTemporaryDir config, state;
    Homes() {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
    }
};

TEST(StationRecords, AJournalThatFailsFromTheStartShowsItsLine) {
    Homes homes;
    QTemporaryDir work;
    const std::string result = sandbox::run([&]() -> std::string {
        if (!sandbox::makeReadOnly(work.path()))
            return "cannot make the folder read-only";
        qputenv("QT_QPA_PLATFORM", "offscreen");
        int argc = 1;
        char name[] = "station";
        char* argv[] = {name, nullptr};
        QApplication app(argc, argv);
        StationRoot root(
            {work.path(), work.path() + "/no-such-line", homes.config.filePath("korvel.ini"), {}});
        const QString failure = root.dataModule().texts()->lngErrWrite;
        const EventList& events = *control<EventList>(root.mainForm(), "events");
        auto shown = [&] {
            for (int i = 0; i < events.size(); ++i)
                if (events.at(i).text.contains(failure) && events.at(i).alarm)
                    return true;
            return false;
        };
        QDeadlineTimer deadline(10000);
        while (!shown() && !deadline.hasExpired())
            app.processEvents(QEventLoop::AllEvents, 50);
        Findings f;
        f.check(shown(), "no red line for the journal");
        QStringList lines;
        for (int i = 0; i < events.size(); ++i)
            lines << events.at(i).text;
        f.check(lines.join('\n').contains(root.dataModule().texts()->lngPuskPrg),
                "no start line: " + lines.join(" | ").toStdString());
        root.mainForm().close();
        return f.text();
    });
    EXPECT_EQ(result, "");
}

TEST(StationRecords, KeptJournalRecordsAreWrittenByThePollCyclesWithoutANewEvent) {
    Homes homes;
    QTemporaryDir work;
    const std::string result = sandbox::run([&]() -> std::string {
        int argc = 1;
        char name[] = "station";
        char* argv[] = {name, nullptr};
        QCoreApplication app(argc, argv);
        const QString table = daily::fileName(work.path(), daily::kJournal, QDate::currentDate());
        if (!dbf::create(table, daily::journalFields(), nullptr) || !sandbox::makeReadOnly(table))
            return "cannot make the journal read-only";
        int failures = 0;
        TDM dm(work.path(), {}, [&](const QString&, QRgb, EventTag) { ++failures; });
        dm.Jurnal("kept", 0);
        Findings f;
        f.check(failures == 1, "failures " + std::to_string(failures));
        f.check(journalTexts(work.path()).empty(), "written to a read-only file");
        if (::umount2(QFile::encodeName(table).constData(), 0) != 0)
            return "cannot make the journal writable again";
        // The port is closed: every cycle fails, and each one retries the kept records. The
        // first cycle comes 500 ms after the start, the next 500 ms later; the deadline leaves
        // room for a loaded machine.
        dm.startPolling();
        QDeadlineTimer deadline(10000);
        while (journalTexts(work.path()).empty() && !deadline.hasExpired())
            app.processEvents(QEventLoop::AllEvents, 20);
        dm.stopPolling();
        f.check(join(journalTexts(work.path())) == "kept",
                "while polling: " + join(journalTexts(work.path())));
        return f.text();
    });
    EXPECT_EQ(result, "");
}

TEST(StationRecords, RecordsUnwrittenAtExitAreWrittenToTheirDaysAtTheNextStart) {
    Homes homes;
    QTemporaryDir work;
    const QString table = daily::fileName(work.path(), daily::kJournal, QDate::currentDate());
    ASSERT_TRUE(dbf::create(table, daily::journalFields(), nullptr));
    // The first run cannot write its journal at all.
    const std::string first = sandbox::run([&]() -> std::string {
        if (!sandbox::makeReadOnly(table))
            return "cannot make the journal read-only";
        TDM dm(work.path(), {});
        dm.Jurnal("first", 0);
        dm.Jurnal("second", 1);
        dm.Jurnal("exit", 2);
        return dm.saveUnwritten() == 3 ? "" : "not saved";
    });
    ASSERT_EQ(first, "");
    EXPECT_TRUE(journalTexts(work.path()).empty());
    ASSERT_TRUE(QFile::exists(recovery::filePath(work.path())));

    // The next start writes them, in order, before anything of its own: a backlog this small
    // is written before the start goes on.
    QStringList events;
    std::mutex eventsLock;
    TDM dm(work.path(), [&](const QString& text, QRgb, EventTag) {
        std::lock_guard lock(eventsLock);
        events << text;
    });
    dm.recoverUnwritten();
    dm.Jurnal("start", 0);
    ASSERT_TRUE(dm.waitRecovered(10000));
    EXPECT_EQ(dm.recoveredCount(), 3);
    EXPECT_EQ(join(journalTexts(work.path())), "first | second | exit | start");
    DbfReader r;
    ASSERT_TRUE(r.open(table, nullptr));
    EXPECT_EQ(r.number(1, 3), 1);
    EXPECT_EQ(r.number(2, 3), 2);
    {
        std::lock_guard lock(eventsLock);
        EXPECT_EQ(events, QStringList{dm.texts()->lngRecovered + " 3"});
    }
    EXPECT_FALSE(QFile::exists(recovery::filePath(work.path())));
    // Nothing is written twice at the start after that.
    TDM again(work.path(), {});
    again.recoverUnwritten();
    ASSERT_TRUE(again.waitRecovered(10000));
    EXPECT_EQ(again.recoveredCount(), 0);
}

TEST(StationRecords, RecoveredRecordsGoToTheDayTheyBelongTo) {
    Homes homes;
    QTemporaryDir work;
    const QDate before(2010, 1, 5);
    ASSERT_TRUE(
        recovery::Store(work.path(), {})
            .append({{daily::kJournal,
                      {{before, {"23:59:59", "20100105", "tab\there, line\nbreak \\ ok", "1"}}}},
                     {daily::kDosing,
                      {{before,
                        {"23:59:58", "20100105", "23", "59", "2", "1000", "05", "1012",
                         "Automatik"}}}}},
                    nullptr));
    TDM dm(work.path(), {});
    dm.recoverUnwritten();
    ASSERT_TRUE(dm.waitRecovered(10000));
    EXPECT_EQ(dm.recoveredCount(), 2);
    DbfReader r;
    ASSERT_TRUE(r.open(daily::fileName(work.path(), daily::kJournal, before), nullptr));
    ASSERT_EQ(r.recordCount(), 1);
    EXPECT_EQ(r.text(0, 2), "tab\there, line\nbreak \\ ok");
    ASSERT_TRUE(r.open(daily::fileName(work.path(), daily::kDosing, before), nullptr));
    ASSERT_EQ(r.recordCount(), 1);
    EXPECT_EQ(r.number(0, 7), 1012);
    EXPECT_EQ(r.text(0, 8), "Automatik");
}

// Every text the station journals, in either language and with the arguments it carries,
// survives the journal's code page: what the operator reads back is what was said.
TEST(StationRecords, EveryJournalledTextSurvivesWindows1251) {
    Homes homes;
    QTemporaryDir work;
    QStringList said;
    auto roundTrips = [](const QString& text) {
        return cp1251::decode(cp1251::encode(text)) == text;
    };
    for (const MainTexts& t :
         {MainTexts::defaults(),
          MainTexts::load(PrivateProfile(testpaths::source(QStringLiteral("lang/english.ini"))))}) {
#define KORVEL_CHECK_TEXT(name, russian) said << t.name;
        KORVEL_MAIN_TEXTS(KORVEL_CHECK_TEXT)
#undef KORVEL_CHECK_TEXT
    }
    // The texts made with their arguments: a file moved aside, lines rejected, records
    // recovered.
    const QDate day = QDate::currentDate();
    ASSERT_TRUE(recovery::Store(work.path(), {})
                    .append({{daily::kJournal,
                              {{day, {"07:00:00", day.toString("yyyyMMdd"), "good", "0"}},
                               {day, {"07:00:00", day.toString("yyyyMMdd"), "short"}}}}},
                            nullptr));
    std::mutex lock;
    TDM dm(work.path(), [&](const QString& text, QRgb, EventTag) {
        std::lock_guard hold(lock);
        said << text;
    });
    dm.reportMovedAside(daily::fileName(work.path(), daily::kJournal, day),
                        daily::fileName(work.path(), daily::kJournal, day) + ".damaged");
    dm.recoverUnwritten();
    ASSERT_TRUE(dm.waitRecovered(10000));
    std::lock_guard hold(lock);
    const auto texts = dm.texts();
    const MainTexts& t = *texts;
    for (const QString& made : {t.lngFileAside, t.lngRecoveryRejected, t.lngRecovered})
        EXPECT_EQ(said.filter(made + ' ').size(), 1) << made.toStdString();
    for (const QString& text : said)
        EXPECT_TRUE(roundTrips(text)) << text.toStdString();
}

} // namespace
