#pragma once
// The station's three printouts (dosing protocol, work journal, shift report): their layouts,
// their report variables and the window texts they take them from.
#include "ReportBuilder.h"

#include <QDateTime>
#include <QString>

struct MainTexts;

namespace views {

// Section Protocol of the language file.
struct ProtocolTexts {
    QString ProtocolForm, labName, btnClose, btnPrint, btnOpen, rbAll, rbWith, rbTo;
    QString colTime, colDate, colDozator, colKodMat, colSkorZad, colVes, colRegim;
    QString lngNotChose;
    QString lngPageOf, lngPrinted; // page footer: "Стр. %1 из %2", "Напечатано %1"
    static ProtocolTexts load(const QString& langFilePath);
};

// Section Jurnal of the language file.
struct JurnalTexts {
    QString JurnalForm, labName, btnClose, btnPrint, colTime, colDate, colEvent, lngNotChose;
    QString lngPageOf, lngPrinted; // page footer: "Стр. %1 из %2", "Напечатано %1"
    static JurnalTexts load(const QString& langFilePath);
};

// Section RapDlg of the language file.
struct RapDlgTexts {
    QString RapDlgForm, btnOK, btnCancel, btnOpen, labData, labSmena;
    static RapDlgTexts load(const QString& langFilePath);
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
