// Every language section the station reads, each through its list of texts: every key is read
// into its own field and from its own section, a file without the section gives the built-in
// Russian texts, the multi-line texts break at "|" and no other does, and the English language
// file lang/english.ini holds each section's keys, one each, in the order they are read.
#include "AlarmTexts.h"
#include "AttentionTexts.h"
#include "Cp1251.h"
#include "HistoryTexts.h"
#include "Language.h"
#include "MainTexts.h"
#include "MnemoTexts.h"
#include "OptionTexts.h"
#include "PrivateProfile.h"
#include "StationReports.h"
#include "TableTexts.h"
#include "TestPaths.h"

#include <QFile>
#include <QSet>
#include <QtTest>
#include <algorithm>
#include <functional>
#include <vector>

namespace {

// One text of a section as its list gives it, and where the test finds it in the loaded
// struct: the field named as the key (a family's element for an AT item).
template <typename Texts> struct Read {
    const char* key;
    const char* russian;
    bool lines;
    QString (*get)(const Texts&);
};

// A section with its struct's loader behind it: the texts in the list's order.
struct Section {
    QString name;
    QStringList keys;
    QStringList russian; // as the struct holds them: with line breaks where the text takes them
    std::vector<bool> lines;
    QStringList keyNames; // the struct's own key names
    std::function<QStringList(const PrivateProfile&)> load;
    std::function<QStringList()> defaults;
};

template <typename Texts, std::size_t N>
Section section(const char* name, const Read<Texts> (&reads)[N]) {
    Section s;
    s.name = QLatin1String(name);
    for (const Read<Texts>& r : reads) {
        s.keys << QLatin1String(r.key);
        const QString russian = QString::fromUtf8(r.russian);
        s.russian << (r.lines ? lang::multiLine(russian) : russian);
        s.lines.push_back(r.lines);
    }
    int count = 0;
    const char* const* names = Texts::keyNames(&count);
    for (int i = 0; i < count; ++i)
        s.keyNames << QLatin1String(names[i]);
    const Read<Texts>* first = reads;
    auto values = [first](const Texts& t) {
        QStringList v;
        for (std::size_t i = 0; i < N; ++i)
            v << first[i].get(t);
        return v;
    };
    s.load = [values](const PrivateProfile& file) { return values(Texts::load(file)); };
    s.defaults = [values] { return values(Texts::defaults()); };
    return s;
}

// The test's own reading of each list: every field by its name, not through the loader's
// table of entries.
#define TEXT(name, russian) {#name, russian, false, [](const Texts& t) { return t.name; }},
#define LINES(name, russian) {#name, russian, true, [](const Texts& t) { return t.name; }},
#define AT(key, family, index, russian)                                                            \
    {#key, russian, false, [](const Texts& t) { return t.family[index]; }},

const std::vector<Section>& sections() {
    static const std::vector<Section> all = [] {
        std::vector<Section> v;
        {
            using Texts = MainTexts;
            static const Read<Texts> reads[] = {KORVEL_MAIN_TEXTS(TEXT)};
            v.push_back(section("Main", reads));
        }
        {
            using Texts = AlarmTexts;
            static const Read<Texts> reads[] = {KORVEL_ALARM_TEXTS(TEXT)};
            v.push_back(section("Alarms", reads));
        }
        {
            using Texts = views::ProtocolTexts;
            static const Read<Texts> reads[] = {KORVEL_PROTOCOL_TEXTS(TEXT)};
            v.push_back(section("Protocol", reads));
        }
        {
            using Texts = views::JurnalTexts;
            static const Read<Texts> reads[] = {KORVEL_JURNAL_TEXTS(TEXT)};
            v.push_back(section("Jurnal", reads));
        }
        {
            using Texts = views::RapDlgTexts;
            static const Read<Texts> reads[] = {KORVEL_RAPDLG_TEXTS(TEXT)};
            v.push_back(section("RapDlg", reads));
        }
        {
            using Texts = HistoryTexts;
            static const Read<Texts> reads[] = {KORVEL_HISTORY_TEXTS(TEXT)};
            v.push_back(section("History", reads));
        }
        {
            using Texts = TableTexts;
            static const Read<Texts> reads[] = {KORVEL_TABLE_TEXTS(TEXT, AT)};
            v.push_back(section("Table", reads));
        }
        {
            using Texts = AttentionTexts;
            static const Read<Texts> reads[] = {KORVEL_ATTENTION_TEXTS(TEXT, AT)};
            v.push_back(section("Attention", reads));
        }
        {
            using Texts = MnemoTexts;
            static const Read<Texts> reads[] = {KORVEL_MNEMO_TEXTS(TEXT, LINES)};
            v.push_back(section("Mnemo", reads));
        }
        {
            using Texts = OptionTexts;
            static const Read<Texts> reads[] = {KORVEL_OPTION_TEXTS(TEXT)};
            v.push_back(section("Option", reads));
        }
        return v;
    }();
    return all;
}

#undef TEXT
#undef LINES
#undef AT

const Section& sectionNamed(const QString& name) {
    for (const Section& s : sections())
        if (s.name == name)
            return s;
    qFatal("no section %s", qPrintable(name));
}

// A text of its own for every key: the section and key name, and a "|" that only a multi-line
// text turns into a line break.
QString marker(const Section& s, int i) {
    return s.name + QLatin1Char('.') + s.keys[i] + QStringLiteral(" one|two");
}

QByteArray sectionText(const QString& name, const QStringList& keys, const QStringList& texts) {
    QString text = QLatin1Char('[') + name + QStringLiteral("]\r\n");
    for (qsizetype i = 0; i < keys.size(); ++i)
        text += keys[i] + QLatin1Char('=') + texts[i] + QStringLiteral("\r\n");
    return cp1251::encode(text);
}

bool hasCyrillic(const QString& s) {
    for (QChar c : s)
        if (c.unicode() >= 0x0400 && c.unicode() <= 0x04FF)
            return true;
    return false;
}

// The sections of lang/english.ini in the file's order, each with its keys in order.
std::vector<std::pair<QString, QStringList>> sampleSections() {
    QFile f(testpaths::source(QStringLiteral("lang/english.ini")));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    std::vector<std::pair<QString, QStringList>> found;
    for (const QString& raw : cp1251::decode(f.readAll()).split(QStringLiteral("\r\n"))) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']')))
            found.push_back({line.mid(1, line.size() - 2).trimmed(), {}});
        else if (!found.empty() && line.contains(QLatin1Char('=')))
            found.back().second << line.left(line.indexOf(QLatin1Char('='))).trimmed();
    }
    return found;
}

} // namespace

class TextSectionsTest : public QObject {
    Q_OBJECT
private slots:
    void eachKeyIsReadIntoItsOwnField_data() { rows(); }
    void eachKeyIsReadIntoItsOwnField() {
        QFETCH(QString, name);
        const Section& s = sectionNamed(name);
        QVERIFY(!s.keys.isEmpty());
        QStringList markers, expected, others;
        for (int i = 0; i < s.keys.size(); ++i) {
            markers << marker(s, i);
            expected << (s.lines[std::size_t(i)] ? lang::multiLine(markers.last())
                                                 : markers.last());
            others << QStringLiteral("another section");
        }
        // The same keys in a section before and after the one read: only its own count.
        const PrivateProfile file =
            PrivateProfile::fromData(sectionText(QStringLiteral("Before"), s.keys, others) +
                                     sectionText(name, s.keys, markers) +
                                     sectionText(QStringLiteral("After"), s.keys, others));
        const QStringList loaded = s.load(file);
        QCOMPARE(loaded.size(), s.keys.size());
        for (int i = 0; i < s.keys.size(); ++i)
            QVERIFY2(loaded[i] == expected[i], qPrintable(name + QLatin1Char('/') + s.keys[i] +
                                                          QStringLiteral(" reads ") + loaded[i]));
    }

    void withoutItsSectionTheRussianTexts_data() { rows(); }
    void withoutItsSectionTheRussianTexts() {
        QFETCH(QString, name);
        const Section& s = sectionNamed(name);
        QStringList markers;
        for (int i = 0; i < s.keys.size(); ++i)
            markers << marker(s, i);
        const PrivateProfile other =
            PrivateProfile::fromData(sectionText(name + QStringLiteral("2"), s.keys, markers));
        QCOMPARE(s.load(other), s.russian);
        QCOMPARE(s.load(PrivateProfile()), s.russian); // no language file at all
        QCOMPARE(s.defaults(), s.russian);
        for (int i = 0; i < s.keys.size(); ++i) {
            QVERIFY2(hasCyrillic(s.russian[i]), qPrintable(name + QLatin1Char('/') + s.keys[i]));
            // A key missing from the section keeps its own Russian text, the others are read.
            QStringList keys = s.keys, texts = markers;
            keys.removeAt(i);
            texts.removeAt(i);
            const QStringList loaded =
                s.load(PrivateProfile::fromData(sectionText(name, keys, texts)));
            QVERIFY2(loaded[i] == s.russian[i], qPrintable(name + QLatin1Char('/') + s.keys[i]));
            if (s.keys.size() > 1) {
                const int next = (i + 1) % int(s.keys.size());
                QVERIFY2(loaded[next] != s.russian[next],
                         qPrintable(name + QLatin1Char('/') + s.keys[next] +
                                    QStringLiteral(" not read")));
            }
        }
    }

    void keyNamesInTheOrderOfTheList_data() { rows(); }
    void keyNamesInTheOrderOfTheList() {
        QFETCH(QString, name);
        const Section& s = sectionNamed(name);
        QCOMPARE(s.keyNames, s.keys);
        QCOMPARE(QSet<QString>(s.keys.begin(), s.keys.end()).size(), s.keys.size());
    }

    void familiesNumberedAsTheirLabels() {
        // Material code n is key labMat<n>; the signal of bit n is key labEvent<n + 1>.
        QStringList keys, texts;
        for (int code = 0; code < 10; ++code) {
            keys << QStringLiteral("labMat%1").arg(code);
            texts << QStringLiteral("material %1").arg(code);
        }
        const TableTexts table = TableTexts::load(
            PrivateProfile::fromData(sectionText(QStringLiteral("Table"), keys, texts)));
        for (int code = 0; code < 10; ++code)
            QCOMPARE(table.labMat[std::size_t(code)], QStringLiteral("material %1").arg(code));

        keys.clear();
        texts.clear();
        for (int n = 1; n <= 8; ++n) {
            keys << QStringLiteral("labEvent%1").arg(n);
            texts << QStringLiteral("signal %1").arg(n);
        }
        const AttentionTexts attention = AttentionTexts::load(
            PrivateProfile::fromData(sectionText(QStringLiteral("Attention"), keys, texts)));
        for (int bit = 0; bit < 8; ++bit)
            QCOMPARE(attention.labEvent[std::size_t(bit)],
                     QStringLiteral("signal %1").arg(bit + 1));
    }

    void englishFileHoldsEverySectionsKeysInReadingOrder() {
        const auto sample = sampleSections();
        QVERIFY(!sample.empty());
        QStringList inFile, read;
        for (const auto& [name, keys] : sample)
            inFile << name;
        for (const Section& s : sections())
            read << s.name;
        std::sort(inFile.begin(), inFile.end());
        std::sort(read.begin(), read.end());
        QCOMPARE(inFile, read); // every section the station reads, and no other

        const PrivateProfile english(testpaths::source(QStringLiteral("lang/english.ini")));
        for (const auto& [name, keys] : sample) {
            const Section& s = sectionNamed(name);
            QVERIFY2(keys == s.keys, qPrintable(name + QStringLiteral(": ") + keys.join(' ')));
            // Read through the struct: the file's English, with its line breaks where the text
            // takes them.
            const QStringList loaded = s.load(english);
            for (int i = 0; i < s.keys.size(); ++i) {
                QString text = english.read(name, s.keys[i], QString());
                if (s.lines[std::size_t(i)])
                    text = lang::multiLine(text);
                QCOMPARE(loaded[i], text);
                QVERIFY2(!hasCyrillic(loaded[i]), qPrintable(name + QLatin1Char('/') + s.keys[i]));
            }
        }
    }

private:
    static void rows() {
        QTest::addColumn<QString>("name");
        for (const Section& s : sections())
            QTest::newRow(qPrintable(s.name)) << s.name;
    }
};

QTEST_GUILESS_MAIN(TextSectionsTest)
#include "TextSectionsTest.moc"
