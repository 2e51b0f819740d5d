// The banded report engine and the station's three layouts, checked on the built pages.
#include "MainTexts.h"
#include "PageProbe.h"
#include "ReportBuilder.h"
#include "StationReports.h"

#include <QDateTime>
#include <gtest/gtest.h>

#include <algorithm>

using namespace report;

namespace {

// Page margins of the default PageSetup. Every expected rectangle below is given relative to them.
const double kLeft = PageSetup().left;
const double kTop = PageSetup().top;

// Record i's time is i read as minutes: i = 75 gives "01:15:00". Its weight is i itself, so
// weights run 0, 1, 2 … in record order, which lets tests follow records across pages.
MemTable dosingRows(int count) {
    MemTable t;
    t.fields = QStringList{"TIME", "DAT", "DOZATOR", "COD_MAT", "SKOR_ZAD", "VES", "REG_DOZ"};
    for (int i = 0; i < count; ++i) {
        const QString time = QStringLiteral("%1:%2:00")
                                 .arg(i / 60 % 24, 2, 10, QLatin1Char('0'))
                                 .arg(i % 60, 2, 10, QLatin1Char('0'));
        t.rows.push_back({time, "05.03.2010", "1", "02", "1000", QString::number(i), "Manual"});
    }
    return t;
}

// Shift records share the time 10:00:00 and differ only in code, weight and mode.
MemTable shiftRows(const std::vector<std::tuple<QString, int, QString>>& rows) {
    MemTable t;
    t.fields = QStringList{"TIME", "COD_MAT", "VES", "REG_DOZ"};
    for (const auto& [code, ves, mode] : rows)
        t.rows.push_back({"10:00:00", code, QString::number(ves), mode});
    return t;
}

// The title prefix, the date and the seven headings that the protocol form hands to the layout.
Variables protocolVars() {
    return views::protocolVariables(QStringLiteral("Протокол дозирования за"),
                                    QStringLiteral("05.03.2010"),
                                    {"Время", "Дата", "Дозатор", "Код материала", "Задание, кг",
                                     "Вес выгруженного материала, кг", "Режим работы"});
}

} // namespace

// expand replaces each bracketed name with a variable, or else with a field of record `row`. An
// unknown name becomes an empty string.
TEST(ReportExpand, VariablesFieldsAndUnknownNames) {
    MemTable t;
    t.fields = QStringList{"TIME", "repName"};
    t.rows.push_back({"12:00:00", "field value"});
    const Variables vars{{"repName", "Рапорт за 05.03.2010"}};
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"[repName]", "Рапорт за 05.03.2010"}, // a variable wins over a field of that name
        {"at [TIME]!", "at 12:00:00!"},
        {"[NOPE]", ""},
        {"[ TIME ]", "12:00:00"},
        {"open [TIME", "open [TIME"}, // an unclosed bracket stays text
        {"[repName] [TIME]", "Рапорт за 05.03.2010 12:00:00"},
    };
    // Spaces inside the brackets are trimmed; "[ TIME ]" still finds TIME.
    for (const auto& c : cases)
        EXPECT_EQ(expand(QString::fromUtf8(c.text), t, 0, vars), QString::fromUtf8(c.expected))
            << c.text;
    // Record 5 of a one-row table has no fields, so the field lookup yields an empty string.
    EXPECT_EQ(expand("[TIME]", t, 5, vars), QString()) << "a record out of range has no fields";
}

TEST(ProtocolLayout, TitleHeadingsRowsAndFooterInPlace) {
    // Two records fit on a single page.
    const PreparedReport r = build(views::protocolTemplate(), dosingRows(2), protocolVars());
    ASSERT_EQ(r.pages.size(), 1u);
    const Page& page = r.pages[0];
    // The page size is A4 in units of 1/96 inch: 210 mm gives 793.7 and 297 mm gives 1122.5.
    EXPECT_NEAR(page.width, 793.7, 0.1);
    EXPECT_NEAR(page.height, 1122.5, 0.1);
    EXPECT_NEAR(PageSetup().bandWidth(), 757, 0.01);

    const Item* title = findItem(page, "Протокол дозирования за 05.03.2010");
    ASSERT_TRUE(title);
    // The title band is 66 high at the top margin, so the headings begin at kTop + 66.
    EXPECT_EQ(title->rect, QRectF(kLeft + 22, kTop, 710, 66));
    EXPECT_TRUE(title->font.bold && title->font.italic);
    EXPECT_EQ(title->font.pointSize, 12);
    EXPECT_EQ(title->hAlign, HAlign::Center);
    EXPECT_EQ(title->vAlign, VAlign::Center);

    // The headings tile from 24 to 720 with no gap: 24+72=96, 96+72=168, and so on up to
    // 580+140=720.
    const struct {
        const char* text;
        double x, w;
    } heads[] = {{"Время", 24, 72},         {"Дата", 96, 72},
                 {"Дозатор", 168, 64},      {"Код материала", 232, 80},
                 {"Задание, кг", 312, 128}, {"Вес выгруженного материала, кг", 440, 140},
                 {"Режим работы", 580, 140}};
    for (const auto& h : heads) {
        const Item* item = findItem(page, QString::fromUtf8(h.text));
        ASSERT_TRUE(item) << h.text;
        EXPECT_EQ(item->rect, QRectF(kLeft + h.x, kTop + 66, h.w, 38)) << h.text;
        EXPECT_EQ(item->frames, FrameAll);
        EXPECT_EQ(item->fill, QColor(0xE4, 0xE4, 0xE4));
        EXPECT_EQ(item->hAlign, HAlign::Center);
    }

    // The first data row starts under the 42-unit page header; the second 18 units lower.
    auto vesCell = [&page](const char* text) -> const Item* {
        for (const Item& item : page.items) {
            if (item.text == text && item.rect.left() == kLeft + 452)
                return &item;
        }
        return nullptr;
    };
    const Item* ves0 = vesCell("0");
    const Item* ves1 = vesCell("1");
    ASSERT_TRUE(ves0 && ves1);
    // The first row's top is kTop + 66 for the title plus 42 for the page header, which is kTop +
    // 108.
    EXPECT_EQ(ves0->rect, QRectF(kLeft + 452, kTop + 66 + 42, 112, 18));
    EXPECT_EQ(ves0->hAlign, HAlign::Right);
    EXPECT_EQ(ves1->rect.top(), ves0->rect.top() + 18);
    const Item* mode = findItem(page, "Manual");
    ASSERT_TRUE(mode);
    EXPECT_EQ(mode->hAlign, HAlign::Left);
    EXPECT_EQ(mode->rect.left(), kLeft + 588);

    // Page footer: grey band at the bottom, the report name right-aligned on a white field.
    const Item& name = page.items.back();
    EXPECT_EQ(name.text, "Протокол дозирования за 05.03.2010");
    // The footer is 14 high and rests on the bottom margin, so its top is page.height − bottom −
    // 14.
    EXPECT_EQ(name.rect, QRectF(kLeft + 324, page.height - PageSetup().bottom - 14, 408, 14));
    EXPECT_EQ(name.fill, QColor(Qt::white));
    EXPECT_EQ(name.hAlign, HAlign::Right);
    EXPECT_EQ(name.font.pointSize, 8);
    EXPECT_EQ(page.items[page.items.size() - 4].fill, QColor(0xC0, 0xC0, 0xC0));
}

TEST(ProtocolLayout, LongDayBreaksIntoPagesWithHeaderAndFooterOnEach) {
    const int count = 200;
    const PreparedReport r = build(views::protocolTemplate(), dosingRows(count), protocolVars());
    // At 18 units a row, 200 records need more than three pages.
    ASSERT_GT(r.pages.size(), 3u);
    int rows = 0;
    int expectedVes = 0;
    for (size_t p = 0; p < r.pages.size(); ++p) {
        const Page& page = r.pages[p];
        EXPECT_EQ(bool(findItem(page, "Протокол дозирования за 05.03.2010")), true);
        const Item* head = findItem(page, "Время");
        ASSERT_TRUE(head) << "page " << p + 1;
        // The title is printed once; later pages start with the page header.
        EXPECT_EQ(head->rect.top(), p == 0 ? kTop + 66 : kTop) << "page " << p + 1;
        const double footerTop = page.height - PageSetup().bottom - 14;
        for (const Item& item : page.items) {
            // Weight cells are picked by left edge and height. expectedVes checks that records 0
            // to 199 each appear once, in order, across the pages, and that none reaches below the
            // footer's top.
            if (item.rect.left() == kLeft + 452 && item.rect.height() == 18) {
                EXPECT_EQ(item.text.toInt(), expectedVes++) << "records keep their order";
                EXPECT_LE(item.rect.bottom(), footerTop + 1e-9) << "no row under the footer";
                ++rows;
            }
        }
        // The footer item is last on each page, not only on the last page.
        EXPECT_EQ(page.items.back().rect.top(), footerTop);
    }
    EXPECT_EQ(rows, count);
}

TEST(JournalLayout, ThreeHeadingsAndPlainRows) {
    MemTable t;
    t.fields = QStringList{"TIME", "DAT", "REC_STR", "CODZ"};
    t.rows.push_back({"08:00:00", "05.03.2010", "Авария затвора дозатора 4 РКО-1", "1"});
    t.rows.push_back({"18:00:00", "05.03.2010", "Выход из программы", "2"});
    const PreparedReport r = build(
        views::journalTemplate(), t,
        views::journalVariables("Журнал работы за", "05.03.2010", {"Время", "Дата", "Событие"}));
    ASSERT_EQ(r.pages.size(), 1u);
    const Page& page = r.pages[0];
    const Item* event = findItem(page, "Событие");
    ASSERT_TRUE(event);
    // The event heading is 26 high, while the page header band is 34, so data rows begin at kTop +
    // 66 + 34.
    EXPECT_EQ(event->rect, QRectF(kLeft + 224, kTop + 66, 504, 26));
    const Item* alarm = findItem(page, "Авария затвора дозатора 4 РКО-1");
    ASSERT_TRUE(alarm);
    // The event cell is inset 4 units on each side of its heading: 224+4=228 and 504−8=496.
    EXPECT_EQ(alarm->rect, QRectF(kLeft + 228, kTop + 66 + 34, 496, 18));
    // The printout carries no colouring: every text is black and rows have no background.
    for (const Item& item : page.items) {
        EXPECT_EQ(item.color, QColor(Qt::black)) << item.text.toStdString();
        // Items 18 high are the data cells; they must have no fill at all.
        if (item.rect.height() == 18) {
            EXPECT_FALSE(item.fill.isValid()) << item.text.toStdString();
        }
    }
}

TEST(ShiftLayout, GroupsPerCodeWithThreeSumsAndOreCount) {
    const MainTexts main = MainTexts::defaults();
    // Records already in COD_MAT order, as the shift collection hands them over.
    const MemTable t = shiftRows({{"02", 100, "Automatik"},
                                  {"02", 40, "Manual"},
                                  {"02", 7, "Service"}, // neither word: only in the total
                                  {"05", 300, "Automatik"},
                                  {"05", 25, "Manual"}});
    const PreparedReport r =
        build(views::shiftTemplate(), t, views::shiftVariables(main, "05.03.2010", 1));
    ASSERT_EQ(r.pages.size(), 1u);
    const Page& page = r.pages[0];
    const QStringList texts = pageTexts(page);
    const QStringList expected = {"Рапорт за 05.03.2010", "2 смена с 06.00 до 14.00",
                                  "Код материала", "Режим работы", "Отгружено, кг",
                                  "Отгружено, калош",
                                  // group 02
                                  "02", "автоматический", "100", "ручной", "40", "всего", "147",
                                  // group 05
                                  "05", "автоматический", "300", "ручной", "25", "всего", "325",
                                  // summary: the totals of both groups, and the charges: only
                                  // the records of code 02 are ore charges here
                                  "Итого", "автоматический", "400", "ручной", "65", "всего", "472",
                                  "3", "Рапорт за 05.03.2010"};
    EXPECT_EQ(texts, expected);

    const Item* code = findItem(page, "02");
    ASSERT_TRUE(code);
    // A group band starts below the 82-unit title and the 42-unit page header. Its three 24-high
    // lines sit at +0, +24 and +48, which puts group 02's total at +48.
    const double groupTop = kTop + 82 + 42;
    EXPECT_EQ(code->rect, QRectF(kLeft + 24, groupTop, 64, 24));
    EXPECT_EQ(code->hAlign, HAlign::Right);
    EXPECT_EQ(code->font.family, "Bookman Old Style");
    const Item* total = findItem(page, "147");
    ASSERT_TRUE(total);
    EXPECT_EQ(total->rect, QRectF(kLeft + 424, groupTop + 48, 132, 24));
    EXPECT_EQ(total->hAlign, HAlign::Right);
    const Item* count = findItem(page, "3");
    ASSERT_TRUE(count);
    // Each group band is 74 high, so two groups put the summary at groupTop + 148. Its lines sit
    // at +8, +32 and +56, and the charge count shares the last line with the overall total at x =
    // 576.
    EXPECT_EQ(count->rect, QRectF(kLeft + 576, groupTop + 2 * 74 + 56, 132, 24));
    const Item* totals = findItem(page, "Итого");
    ASSERT_TRUE(totals);
    EXPECT_EQ(totals->rect, QRectF(kLeft + 8, groupTop + 2 * 74 + 8, 80, 24));
    const Item* all = findItem(page, "472");
    ASSERT_TRUE(all);
    EXPECT_EQ(all->rect, QRectF(kLeft + 424, groupTop + 2 * 74 + 56, 132, 24));
    const Item* period = findItem(page, "2 смена с 06.00 до 14.00");
    ASSERT_TRUE(period);
    // The shift line sits inside the title band, 26 below the top margin.
    EXPECT_EQ(period->rect, QRectF(kLeft + 24, kTop + 26, 706, 22));
    const Item& footer = page.items.back();
    // The shift footer's name spans 328 to 736, 4 units further right than the protocol's 324 to
    // 732.
    EXPECT_EQ(footer.rect.left(), kLeft + 328);
    EXPECT_EQ(footer.rect.right(), kLeft + 736);
}

TEST(ShiftLayout, OreCodesCountAcrossGroupsAndEmptyShiftCountsZero) {
    const MainTexts main = MainTexts::defaults();
    // Eight one-unit records over seven codes give five charges. The count is the second-to-last
    // text, just before the footer's name.
    const MemTable ores = shiftRows({{"01", 1, "Automatik"},
                                     {"02", 1, "Automatik"},
                                     {"03", 1, "Manual"},
                                     {"04", 1, "Automatik"},
                                     {"07", 1, "Automatik"},
                                     {"07", 1, "Automatik"},
                                     {"08", 1, "Automatik"},
                                     {"12", 1, "Automatik"}});
    PreparedReport r = build(views::shiftTemplate(), ores, views::shiftVariables(main, "x", 0));
    ASSERT_EQ(r.pages.size(), 1u);
    const QStringList texts = pageTexts(r.pages[0]);
    EXPECT_EQ(texts[texts.size() - 2], "5");

    // An empty shift still prints the summary with zero sums and zero charges. Shift index 2
    // prints as the third shift, 14.00 to 22.00.
    const MemTable none = shiftRows({});
    r = build(views::shiftTemplate(), none, views::shiftVariables(main, "05.03.2010", 2));
    ASSERT_EQ(r.pages.size(), 1u);
    EXPECT_EQ(
        pageTexts(r.pages[0]),
        (QStringList{"Рапорт за 05.03.2010", "3 смена с 14.00 до 22.00", "Код материала",
                     "Режим работы", "Отгружено, кг", "Отгружено, калош", "Итого", "автоматический",
                     "0", "ручной", "0", "всего", "0", "0", "Рапорт за 05.03.2010"}));
}

// Twenty groups of 74 units cannot fit on one page, so the groups continue on a second page.
TEST(ShiftLayout, GroupFooterThatDoesNotFitMovesToNextPage) {
    const MainTexts main = MainTexts::defaults();
    std::vector<std::tuple<QString, int, QString>> rows;
    for (int code = 10; code < 30; ++code)
        rows.emplace_back(QString::number(code), code, "Automatik");
    const PreparedReport r =
        build(views::shiftTemplate(), shiftRows(rows), views::shiftVariables(main, "d", 0));
    ASSERT_EQ(r.pages.size(), 2u);
    const double footerTop = r.pages[0].height - PageSetup().bottom - 14;
    int groups = 0;
    for (const Page& page : r.pages) {
        for (const Item& item : page.items) {
            if (item.text == "всего") {
                ++groups;
                // Each "всего" cell, with the added room below it, must end above the footer's
                // top, so no group band is cut by the page end.
                EXPECT_LE(item.rect.top() + 24 - 48 + 74, footerTop + 1e-9);
            }
        }
    }
    // Twenty groups plus the summary, which has its own "всего" line.
    EXPECT_EQ(groups, 20 + 1) << "every group and the totals";
    EXPECT_TRUE(findItem(r.pages[1], "Код материала")) << "page header on the second page";
    // The title band with the shift line is printed on the first page only.
    EXPECT_FALSE(findItem(r.pages[1], "2 смена с 06.00 до 14.00"));
}

// A report written page by page is the report built whole: the same pages in the same order,
// numbered of the same total, for each station layout and on either side of a page break.
TEST(PageByPage, HandsOverThePagesTheWholeReportHas) {
    Variables protocol = protocolVars();
    // The page texts make each footer show "page of pages", so the total must already be known
    // when the first page is handed over.
    views::addPageTexts(&protocol, QStringLiteral("Стр. %1 из %2"), QStringLiteral("Напечатано %1"),
                        QDateTime(QDate(2026, 12, 11), QTime(14, 5, 59)));
    // Ten units a character, 15 units a line: every tenth event runs to several lines.
    const TextHeight height = [](const QString& text, const Font&, double width) {
        // For example, 150 characters in a width of 496 give 49 a line, then 4 lines, then 60
        // units.
        const int perLine = std::max(1, int(width / 10));
        return 15.0 * ((text.size() + perLine - 1) / perLine);
    };
    MemTable journal;
    journal.fields = QStringList{"TIME", "DAT", "REC_STR", "CODZ"};
    // Every tenth event is 150 characters, the rest are 20; the letter changes with i so that
    // pages differ.
    for (int i = 0; i < 300; ++i)
        journal.rows.push_back(
            {"08:00:00", "05.03.2010", QString(i % 10 == 0 ? 150 : 20, QChar('a' + i % 26)), "0"});
    std::vector<std::tuple<QString, int, QString>> shift;
    for (int code = 10; code < 30; ++code)
        shift.emplace_back(QString::number(code), code, "Automatik");
    // A pages value of 0 means only "more than two", because the journal's count depends on the
    // measure.
    const struct {
        const char* name;
        Template tpl;
        MemTable data;
        Variables vars;
        TextHeight height;
        size_t pages;
    } cases[] = {
        {"protocol of 200 doses", views::protocolTemplate(), dosingRows(200), protocol, {}, 4},
        {"protocol of none", views::protocolTemplate(), dosingRows(0), protocol, {}, 1},
        {"journal with growing rows", views::journalTemplate(), journal,
         views::journalVariables("Журнал работы за", "05.03.2010", {"Время", "Дата", "Событие"}),
         height, 0},
        {"shift whose groups cross a page",
         views::shiftTemplate(),
         shiftRows(shift),
         views::shiftVariables(MainTexts::defaults(), "d", 0),
         {},
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PreparedReport whole = build(c.tpl, c.data, c.vars, c.height);
        if (c.pages)
            ASSERT_EQ(whole.pages.size(), c.pages);
        else
            ASSERT_GT(whole.pages.size(), 2u);
        PreparedReport handed;
        std::vector<std::pair<int, int>> numbers;
        const int total =
            buildPages(c.tpl, c.data, c.vars, c.height, [&](Page&& page, int number, int pages) {
                handed.pages.push_back(std::move(page));
                numbers.emplace_back(number, pages);
            });
        EXPECT_EQ(total, int(whole.pages.size()));
        for (size_t i = 0; i < numbers.size(); ++i)
            EXPECT_EQ(numbers[i], std::make_pair(int(i) + 1, total));
        ASSERT_EQ(handed.pages.size(), whole.pages.size());
        for (size_t i = 0; i < whole.pages.size(); ++i)
            EXPECT_TRUE(handed.pages[i] == whole.pages[i]) << "page " << i + 1;
    }
}

// The blank report is what the protocol form previews when no day is chosen.
TEST(PreparedReport, BlankIsOneEmptyA4Page) {
    const PreparedReport r = PreparedReport::blank();
    ASSERT_EQ(r.pages.size(), 1u);
    EXPECT_TRUE(r.pages[0].items.empty());
    EXPECT_NEAR(r.pages[0].width, 793.7, 0.1);
}

// Every page's footer says which page of how many it is and when the report was printed.
TEST(PageFooter, PageOfPagesAndPrintedMomentOnEveryPage) {
    Variables vars = protocolVars();
    // The printed moment is shown to the minute, so the 59 seconds never appear.
    views::addPageTexts(&vars, QStringLiteral("Стр. %1 из %2"), QStringLiteral("Напечатано %1"),
                        QDateTime(QDate(2026, 12, 11), QTime(14, 5, 59)));
    const PreparedReport r = build(views::protocolTemplate(), dosingRows(200), vars);
    ASSERT_EQ(r.pages.size(), 4u);
    for (size_t p = 0; p < r.pages.size(); ++p) {
        const Page& page = r.pages[p];
        const double footerTop = page.height - PageSetup().bottom - 14;
        const QString number = QStringLiteral("Стр. %1 из 4").arg(p + 1);
        const Item* pageNo = findItem(page, number);
        ASSERT_TRUE(pageNo) << number.toStdString();
        EXPECT_EQ(pageNo->rect.top(), footerTop);
        // The footer reads, from left to right, the printed moment, the page number and the
        // report's name at 324.
        EXPECT_LE(pageNo->rect.right(), kLeft + 324) << "left of the report's name";
        EXPECT_EQ(pageNo->font.pointSize, 8);
        const Item* printed = findItem(page, "Напечатано 11.12.2026 14:05");
        ASSERT_TRUE(printed) << "page " << p + 1;
        EXPECT_EQ(printed->rect.top(), footerTop);
        EXPECT_LE(printed->rect.right(), pageNo->rect.left());
    }
}

// pageText fills %1 and %2 in a single pass, so digits already put in are never scanned again. A
// lone % and an unknown %3 stay as text.
TEST(PageFooter, PatternsTakeTheNumbersOnce) {
    const struct {
        const char* pattern;
        int page, pages;
        const char* expected;
    } cases[] = {
        {"Стр. %1 из %2", 3, 12, "Стр. 3 из 12"},
        {"%2/%1", 1, 2, "2/1"},
        {"Page %1", 5, 9, "Page 5"},
        {"%1%2", 1, 2, "12"}, // the 1 put in is not read as the start of a placeholder
        {"100 % %3", 1, 1, "100 % %3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pageText(QString::fromUtf8(c.pattern), c.page, c.pages),
                  QString::fromUtf8(c.expected))
            << c.pattern;
    const QDateTime when(QDate(2010, 3, 5), QTime(7, 9));
    // A pattern with %1 takes the moment in its place; a pattern without it gets the moment
    // appended after a space.
    EXPECT_EQ(views::printedText("Напечатано %1", when), "Напечатано 05.03.2010 07:09");
    EXPECT_EQ(views::printedText("Printed", when), "Printed 05.03.2010 07:09");
}

// A stretching cell grows with its wrapped text, and the band with it: the next record starts
// below the last line, and a band grown past the page's end goes to the next page whole.
TEST(JournalLayout, LongTextGrowsItsRowAndTheNextRowMovesDown) {
    // Ten units a character, 15 units a line.
    const TextHeight height = [](const QString& text, const Font&, double width) {
        // Same fake measure as in the page-by-page test: width/10 characters a line, at least 1,
        // and 15 units a line.
        const int perLine = std::max(1, int(width / 10));
        return 15.0 * ((text.size() + perLine - 1) / perLine);
    };
    MemTable t;
    t.fields = QStringList{"TIME", "DAT", "REC_STR", "CODZ"};
    t.rows.push_back({"08:00:00", "05.03.2010", QString(120, QChar('x')), "1"});
    t.rows.push_back({"08:00:01", "05.03.2010", "short", "0"});
    const Variables vars =
        views::journalVariables("Журнал работы за", "05.03.2010", {"Время", "Дата", "Событие"});
    const PreparedReport r = build(views::journalTemplate(), t, vars, height);
    ASSERT_EQ(r.pages.size(), 1u);
    // The first row's top is the 66-unit title plus the 34-unit journal page header.
    const double rowTop = kTop + 66 + 34;
    // 492 units wide: 49 characters a line, three lines of 15 units and the gap of 3.
    const Item* longText = findItem(r.pages[0], QString(120, QChar('x')));
    ASSERT_TRUE(longText);
    EXPECT_EQ(longText->rect, QRectF(kLeft + 228, rowTop, 496, 48));
    const Item* time = findItem(r.pages[0], "08:00:00");
    ASSERT_TRUE(time);
    EXPECT_EQ(time->rect.height(), 18) << "the other cells keep their height";
    const Item* next = findItem(r.pages[0], "08:00:01");
    ASSERT_TRUE(next);
    // The next record starts 48 lower, so the whole band grew with its tallest cell.
    EXPECT_EQ(next->rect.top(), rowTop + 48);
    const Item* shortText = findItem(r.pages[0], "short");
    ASSERT_TRUE(shortText);
    EXPECT_EQ(shortText->rect.height(), 18) << "one line keeps the row's height";
    // Without a measure every text keeps one line.
    const PreparedReport plain = build(views::journalTemplate(), t, vars);
    // Without a measure, rows stay 18 apart.
    EXPECT_EQ(findItem(plain.pages[0], "08:00:01")->rect.top(), rowTop + 18);

    // Rows of one line up to the last that fits, then a long one: it goes to the next page.
    MemTable full;
    full.fields = t.fields;
    // The room from the first row's top down to the footer. `fit` rows of 18 fit into it, and
    // `fit` − 1 short rows leave between 18 and 36 units free.
    const double room = PreparedReport::blank().pages[0].height - PageSetup().bottom - 14 - rowTop;
    const int fit = int(room / 18);
    for (int i = 0; i < fit - 1; ++i)
        full.rows.push_back({"09:00:00", "05.03.2010", "line", "0"});
    // 200 characters at 49 a line need 5 lines, 75 units plus the gap, which is more than the room
    // left, so the band moves whole.
    full.rows.push_back({"10:00:00", "05.03.2010", QString(200, QChar('y')), "0"});
    const PreparedReport broken = build(views::journalTemplate(), full, vars, height);
    ASSERT_EQ(broken.pages.size(), 2u);
    const Item* moved = findItem(broken.pages[1], QString(200, QChar('y')));
    ASSERT_TRUE(moved);
    // The second page has no title, so the row sits right under the 34-unit page header.
    EXPECT_EQ(moved->rect.top(), kTop + 34);
}

// The protocol names the dosing mode in the language's words; other words stay as stored.
TEST(ProtocolLayout, ModeInTheLanguagesWords) {
    MainTexts main = MainTexts::defaults();
    main.lngRegDozHand = QStringLiteral("hand");
    MemTable t = dosingRows(4);
    t.rows[1][6] = QStringLiteral("Automatik");
    t.rows[2][6] = QStringLiteral("Service");
    t.rows[3][6] = QString();
    // "Manual" becomes lngRegDozHand and "Automatik" the default automatic word. Any other value,
    // including an empty one, is copied unchanged, into a new table.
    const MemTable named = views::withModeWords(t, main);
    const QStringList expected = {"hand", "автоматический", "Service", ""};
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(named.value(r, "REG_DOZ"), expected[r]) << r;
    EXPECT_EQ(t.value(0, "REG_DOZ"), "Manual") << "the records handed in are left alone";
}

// The shift's totals for the plant network are the shift report's own sums: the same records
// give each material's automatic and manual weights the report prints, and its charges.
TEST(ShiftTotals, TheReportsSumsByMaterialAndMode) {
    const MainTexts main = MainTexts::defaults();
    const MemTable t = shiftRows({{"02", 100, "Automatik"},
                                  {"02", 40, "Manual"},
                                  {"02", 60, "Automatik"},
                                  {"02", 7, "Service"}, // neither word: in no mode's total
                                  {"05", 25, "Manual"},
                                  {"07", 5, "Automatik"}});
    // Records are summed by material and mode. Code "02" is reported as material 2, and "Service"
    // records go into no entry.
    const views::ShiftTotals totals = views::shiftTotals(t);
    QStringList got;
    for (const views::ShiftTotal& x : totals.totals)
        got << QStringLiteral("%1 %2 %3 %4")
                   .arg(x.material)
                   .arg(x.automatic ? "automatic" : "manual")
                   .arg(x.doses)
                   .arg(x.weight);
    // The order is by material, with automatic before manual. 02's automatic entry is 100+60=160
    // over 2 doses.
    EXPECT_EQ(got, QStringList(
                       {"2 automatic 2 160", "2 manual 1 40", "5 manual 1 25", "7 automatic 1 5"}));
    // The same numbers stand in the report built from the same records.
    const QStringList texts = pageTexts(
        build(views::shiftTemplate(), t, views::shiftVariables(main, "05.03.2010", 1)).pages[0]);
    for (const char* printed : {"160", "40", "25", "5"})
        EXPECT_TRUE(texts.contains(printed)) << printed;
    // The four records of 02, "Service" included, plus the one record of 07, give 5 charges.
    EXPECT_EQ(totals.charges, 5) << "the records of 02 and 07";
    EXPECT_EQ(texts[texts.size() - 2], QString::number(totals.charges));
    // An empty shift yields no totals at all.
    EXPECT_TRUE(views::shiftTotals(shiftRows({})).totals.empty());
}

// Shifts begin at 06:00, 14:00 and 22:00. From 22:00 a moment belongs to shift 0 of the next day,
// and before 06:00 to shift 0 of the same day.
TEST(ShiftTotals, TheShiftOfAMomentEndsOnItsDay) {
    const QDate day(2026, 12, 10);
    const struct {
        QTime time;
        QDate date;
        int shift;
    } cases[] = {
        {QTime(0, 0), day, 0},
        {QTime(5, 59, 59), day, 0},
        {QTime(6, 0), day, 1},
        {QTime(13, 59, 59), day, 1},
        {QTime(14, 0), day, 2},
        {QTime(21, 59, 59), day, 2},
        {QTime(22, 0), day.addDays(1), 0},
        {QTime(23, 59, 59), day.addDays(1), 0},
    };
    for (const auto& c : cases) {
        const views::ShiftOf s = views::shiftAt(QDateTime(day, c.time));
        EXPECT_EQ(s.date, c.date) << c.time.toString().toStdString();
        EXPECT_EQ(s.shift, c.shift) << c.time.toString().toStdString();
    }
}
