// Every status the korvel process ends with, provoked once, equals the one its manual page
// documents; the page documents no status the process cannot end with.
#include "StationRun.h"

#include "../views/DayFixture.h"
#include "TestPaths.h"

#include <QDate>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

// The statuses of the EXIT STATUS section of the built manual page, with their text.
std::map<int, QString> documentedStatuses() {
    // Reads the built manual page. An unreadable page gives an empty map, which the test turns
    // into a failure.
    QFile page(QString::fromUtf8(testpaths::manPage()));
    if (!page.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(page.readAll());
    const qsizetype from = text.indexOf(QLatin1String("\n.SH EXIT STATUS\n"));
    const qsizetype to = text.indexOf(QLatin1String("\n.SH "), from + 1);
    std::map<int, QString> statuses;
    // Matches each entry made of .TP, then .B with the number, then the first line of its text,
    // which is where the test looks for the documented word.
    const QRegularExpression entry(QStringLiteral("\\.TP\\n\\.B (\\d+)\\n([^\\n]+)"));
    for (auto it = entry.globalMatch(text.mid(from, to - from)); it.hasNext();) {
        const auto m = it.next();
        // A number listed twice keeps its last text.
        statuses[m.captured(1).toInt()] = m.captured(2);
    }
    return statuses;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // An ASSERT in a void helper returns only from the helper, but the failure still fails the
    // test.
    ASSERT_EQ(f.write(bytes), bytes.size());
}

TEST(ExitStatus, EveryStatusIsProvokedOnceAndIsTheDocumentedOne) {
    QTemporaryDir dir;
    const QDate day(2010, 3, 5);
    // One journal line for 5 March lets the journal export succeed with status 0, and lets both
    // status 4 cases reach the point of writing.
    writeJournal(dir.path(), day, {{"07:00:00", "Запуск программы", 0}});
    // Day tables that are there but are no tables.
    writeFile(dir.filePath("doz_2010_03_06.dbf"), "not a table at all");
    writeFile(dir.filePath("arh_2010_03_06.dbf"), "not a table at all");
    // A path under a regular file cannot be written.
    writeFile(dir.filePath("plain"), "x");
    // Used for the first status 4 case; the second uses a folder path with a trailing slash below
    // the same file.
    const std::string unwritable = dir.filePath("plain/out.pdf").toStdString();
    const std::string pdf = dir.filePath("out.pdf").toStdString();
    using Screen = StationRun::Screen;
    // Each case names the status it must end with and a word that must appear in that status's
    // documented text.
    struct Case {
        int status;       // the documented value
        const char* what; // a word the documentation gives for it
        Screen screen;
        std::vector<std::string> args;
    } cases[] = {
        {0, "version", Screen::None, {"--version"}},
        {0, "usage", Screen::None, {"--help"}},
        {0,
         "exported",
         Screen::Offscreen,
         {"--export", "journal", "--date", "2010-03-05", "--pdf", pdf}},
        {1, "display", Screen::None, {"--device", dir.filePath("none").toStdString()}},
        {1,
         "no table",
         Screen::Offscreen,
         {"--export", "protocol", "--date", "2010-03-07", "--pdf", pdf}},
        {1,
         "no table",
         Screen::Offscreen,
         {"--export", "history", "--doser", "1", "--date", "2010-03-07", "--pdf", pdf}},
        {2, "arguments", Screen::None, {"--no-such-option"}},
        {2, "arguments", Screen::None, {"--export", "journal", "--pdf", pdf}},
        {3,
         "could not read",
         Screen::Offscreen,
         {"--export", "protocol", "--date", "2010-03-06", "--pdf", pdf}},
        {3,
         "could not read",
         Screen::Offscreen,
         {"--export", "history", "--doser", "2", "--date", "2010-03-06", "--pdf", pdf}},
        {4,
         "could not write",
         Screen::Offscreen,
         {"--export", "journal", "--date", "2010-03-05", "--pdf", unwritable}},
        {4,
         "could not write",
         Screen::Offscreen,
         {"--export", "journal", "--date", "2010-03-05", "--pdf",
          dir.filePath("plain/f/").toStdString()}},
    };
    const std::map<int, QString> documented = documentedStatuses();
    ASSERT_FALSE(documented.empty()) << "no EXIT STATUS in " << testpaths::manPage();
    std::set<int> provoked;
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.args)
            line += ' ' + a;
        // A fresh station process for each case, all sharing the same directory.
        StationRun run(dir.path(), c.screen);
        ASSERT_TRUE(run.start(c.args)) << line;
        ASSERT_TRUE(run.waitForEnd(30000)) << line;
        EXPECT_EQ(run.exitStatus(), c.status) << line << ": " << run.errorOutput();
        // The status actually seen is recorded, not the expected one, so the final comparison
        // checks what the process really ended with.
        provoked.insert(run.exitStatus());
        const auto doc = documented.find(c.status);
        // An undocumented status ends the test at once.
        ASSERT_NE(doc, documented.end()) << "status " << c.status << " is not documented";
        EXPECT_TRUE(doc->second.contains(QLatin1String(c.what)))
            << "status " << c.status << " is documented as: " << doc->second.toStdString();
        // Removes the export, so a later case does not find the file an earlier one wrote at the
        // same path.
        QFile::remove(QString::fromStdString(pdf));
    }
    std::set<int> pageStatuses;
    for (const auto& [status, text] : documented)
        pageStatuses.insert(status);
    // Every documented status must be provoked and no other. A status the page lists but no case
    // reaches fails here.
    EXPECT_EQ(provoked, pageStatuses);
}

} // namespace
