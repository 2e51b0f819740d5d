#pragma once
// The daily dosing and journal tables read into memory for the views and reports, and the
// records of one working shift.
#include "ReportBuilder.h"
#include "TimeWindow.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <functional>
#include <vector>

class DbfReader;

struct MainTexts;

namespace views {

// The date as the views show it (05.03.2010), the same form as the date fields and every
// other date the station shows.
QString dateText(const QDate& date);

// Why a day's table could not be read, in the station's language (texts of section Main):
// the file is not a table, or it cannot be read at all.
QString unreadableMessage(const QString& path, const MainTexts& texts);
// A table that lacks a field the view reads.
QString missingFieldMessage(const QString& path, const QString& field, const MainTexts& texts);

// Reads a day's table a block of records at a time: the fields named are looked up first, and
// visit(reader, first, end, columns) then sees the records [first, end) of each block in order
// (once with none for a table without records), columns[i] being the index of names[i]. False,
// with one of the two messages above in *error, when the table cannot be read or lacks a field.
using TableVisit = std::function<void(const DbfReader& reader, int first, int end,
                                      const std::vector<int>& columns)>;
bool scanTable(const QString& path, const std::vector<QByteArray>& names, const MainTexts& texts,
               const TableVisit& visit, QString* error);

// TIME, DAT, HOUR, MIN, DOZATOR, SKOR_ZAD, COD_MAT, VES, REG_DOZ of every record that is not
// marked deleted, in record order; DAT as dateText, numbers as decimal text.
bool readDosing(const QString& path, const MainTexts& texts, report::MemTable* out, QString* error);
// TIME, DAT, REC_STR, CODZ likewise.
bool readJournal(const QString& path, const MainTexts& texts, report::MemTable* out,
                 QString* error);

// The records of a table that pass a time window (by the TIME field), in record order.
report::MemTable filtered(const report::MemTable& table, const TimeWindow& window);

// The three shifts; the chosen date names the day on which the shift ends.
//   0: 22:00:00-23:59:59 of the day before, then 00:00:00-06:00:00
//   1: 06:00:00-14:00:00      2: 14:00:00-22:00:00
struct ShiftPart {
    int dayOffset; // 0 the chosen day, -1 the day before
    TimeWindow window;
};
std::vector<ShiftPart> shiftParts(int shift);

enum class ShiftResult { Ok, MissingDay, ReadError };
// Whether the chosen day's table must exist: for a report it must; for the shift under way it
// may not exist yet (the night shift from 22:00 belongs to the day after, whose table begins
// at midnight; a day's table begins with its first dose), and holds no dose of it then.
enum class DayTable { Required, MayBeMissing };

// Copies the shift's dosing records of the working folder into memory, ordered by COD_MAT
// ascending (records of one code keep their order). The chosen day's table must exist unless
// told otherwise; a missing table of the day before is no error. Nothing is written to disk.
ShiftResult collectShift(const QString& workDir, const QDate& date, int shift,
                         const MainTexts& texts, report::MemTable* out, QString* error,
                         DayTable dayTable = DayTable::Required);

} // namespace views
