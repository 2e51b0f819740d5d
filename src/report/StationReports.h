#pragma once
// The station's three printouts (dosing protocol, work journal, shift report): their layouts,
// their report variables and the window texts they take them from.
#include "ReportBuilder.h"
#include "TextSection.h"

#include <QDateTime>
#include <QString>

struct MainTexts;

namespace views {

// Section Protocol of the language file, in the order it is read: key and Russian text. The
// page footer's texts are "Стр. %1 из %2" (the page and the number of pages) and
// "Напечатано %1" (the moment printed).
#define KORVEL_PROTOCOL_TEXTS(TEXT)                                                                \
    TEXT(ProtocolForm, "Протокол дозирования")                                                     \
    TEXT(labName, "Протокол дозирования за")                                                       \
    TEXT(btnClose, "Закрыть")                                                                      \
    TEXT(btnPrint, "Печать протокола")                                                             \
    TEXT(btnOpen, "Открыть протокол")                                                              \
    TEXT(rbAll, "Показать все записи за сутки")                                                    \
    TEXT(rbWith, "Показать с")                                                                     \
    TEXT(rbTo, "до")                                                                               \
    TEXT(colTime, "Время")                                                                         \
    TEXT(colDate, "Дата")                                                                          \
    TEXT(colDozator, "Дозатор")                                                                    \
    TEXT(colKodMat, "Код материала")                                                               \
    TEXT(colSkorZad, "Задание, кг")                                                                \
    TEXT(colVes, "Вес выгруженного материала, кг")                                                 \
    TEXT(colRegim, "Режим работы")                                                                 \
    TEXT(lngNotChose, "Протокол дозирования не выбран")                                            \
    TEXT(lngPageOf, "Стр. %1 из %2")                                                               \
    TEXT(lngPrinted, "Напечатано %1")

// Section Jurnal of the language file, in the order it is read.
#define KORVEL_JURNAL_TEXTS(TEXT)                                                                  \
    TEXT(JurnalForm, "Журнал работы")                                                              \
    TEXT(labName, "Журнал работы за")                                                              \
    TEXT(btnClose, "Закрыть")                                                                      \
    TEXT(btnPrint, "Печать")                                                                       \
    TEXT(colTime, "Время")                                                                         \
    TEXT(colDate, "Дата")                                                                          \
    TEXT(colEvent, "Событие")                                                                      \
    TEXT(lngNotChose, "Журнал работы не выбран")                                                   \
    TEXT(lngPageOf, "Стр. %1 из %2")                                                               \
    TEXT(lngPrinted, "Напечатано %1")

// Section RapDlg of the language file, in the order it is read.
#define KORVEL_RAPDLG_TEXTS(TEXT)                                                                  \
    TEXT(RapDlgForm, "Печать рапорта")                                                             \
    TEXT(btnOK, "Продолжить")                                                                      \
    TEXT(btnCancel, "Отменить")                                                                    \
    TEXT(btnOpen, "Открыть сохраненный рапорт")                                                    \
    TEXT(labData, "Дата:")                                                                         \
    TEXT(labSmena, "Смена:")

struct ProtocolTexts {
    KORVEL_PROTOCOL_TEXTS(KORVEL_TEXT_FIELD)

    static ProtocolTexts defaults();
    // Reads section Protocol; a missing file, section or key keeps the Russian text.
    static ProtocolTexts load(const PrivateProfile& file);
    static ProtocolTexts load(const QString& langFilePath);
    // Key names in reading order.
    static const char* const* keyNames(int* count);
};

struct JurnalTexts {
    KORVEL_JURNAL_TEXTS(KORVEL_TEXT_FIELD)

    static JurnalTexts defaults();
    // Reads section Jurnal; a missing file, section or key keeps the Russian text.
    static JurnalTexts load(const PrivateProfile& file);
    static JurnalTexts load(const QString& langFilePath);
    // Key names in reading order.
    static const char* const* keyNames(int* count);
};

struct RapDlgTexts {
    KORVEL_RAPDLG_TEXTS(KORVEL_TEXT_FIELD)

    static RapDlgTexts defaults();
    // Reads section RapDlg; a missing file, section or key keeps the Russian text.
    static RapDlgTexts load(const PrivateProfile& file);
    static RapDlgTexts load(const QString& langFilePath);
    // Key names in reading order.
    static const char* const* keyNames(int* count);
};

// The message that a day's table is missing: "<title> <date> <lngAbsent>".
QString absentMessage(const QString& title, const QString& dateText, const MainTexts& main);

report::Template protocolTemplate();
report::Template journalTemplate();
report::Template shiftTemplate();

// repName = title + " " + date; repTime .. repRegm = the seven column titles in grid order.
report::Variables protocolVariables(const QString& title, const QString& dateText,
                                    const QStringList& columnTitles);
// repName = title + " " + date; repTime, repDate, repEvnt = the three column titles.
report::Variables journalVariables(const QString& title, const QString& dateText,
                                   const QStringList& columnTitles);
// repName = lngRapName + " " + date, repPeriod = the shift's text, and the headings and
// mode words of section Main.
report::Variables shiftVariables(const MainTexts& main, const QString& dateText, int shift);
QString shiftText(const MainTexts& main, int shift);

// The shift running at a moment: the day it ends and its number (0: 22:00–06:00, 1:
// 06:00–14:00, 2: 14:00–22:00). A moment on a boundary belongs to the shift that begins there.
struct ShiftOf {
    QDate date;
    int shift = 0;
    bool operator==(const ShiftOf&) const = default;
};
ShiftOf shiftAt(const QDateTime& moment);

// One material's doses of one mode in a shift, and their summed weight.
struct ShiftTotal {
    int material = 0;
    bool automatic = false;
    long long doses = 0;
    long long weight = 0;
};
struct ShiftTotals {
    std::vector<ShiftTotal> totals; // by material, automatic before manual; none for no dose
    long long charges = 0;          // the records of an ore material
};
// The shift's records ordered by COD_MAT (as collectShift gives them) summed as the shift
// report's group footers and summary sum them, with the same aggregates.
ShiftTotals shiftTotals(const report::MemTable& records);

// The page footer's texts of every report: repPageOf, the page pattern ("Стр. %1 из %2",
// numbered when the pages are laid out), and repPrinted, the moment of printing.
void addPageTexts(report::Variables* vars, const QString& pageOf, const QString& printed,
                  const QDateTime& when);
// "Напечатано 11.12.2026 14:05": %1 in the pattern becomes the station's date and the time
// in hours and minutes; a pattern without %1 gets the moment after a blank.
QString printedText(const QString& pattern, const QDateTime& when);

// The records with their dosing mode (REG_DOZ) in the report language's words: "Automatik"
// and "Manual", as the dosing table stores them, become lngRegDozAuto and lngRegDozHand;
// any other stored word stays as it is.
report::MemTable withModeWords(report::MemTable records, const MainTexts& main);

} // namespace views
