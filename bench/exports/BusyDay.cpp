// Writes a busy day's tables into a working folder, for timing the exports on them:
//
//   busy_day WORKDIR YYYY-MM-DD [DOSES] [EVENTS] [SNAPSHOTS]
//
// doz_: DOSES completed doses (40 000 by default) spread over the day, the six dosers in turn;
// jur_: EVENTS journal lines (10 000); arh_: SNAPSHOTS weight snapshots (150 000, two a second
// for the whole day less the pauses). The doses of the evening before are written too, for the
// night shift.
#include "../history/ArchiveGenerator.h"
#include "DailyTables.h"
#include "DbfTable.h"

#include <QCoreApplication>
#include <QDate>
#include <QFileInfo>
#include <cstdio>

namespace {

QString clock(int second) {
    return QStringLiteral("%1:%2:%3")
        .arg(second / 3600, 2, 10, QLatin1Char('0'))
        .arg(second / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(second % 60, 2, 10, QLatin1Char('0'));
}

// Writes rows made by row(i) for i in [0, count) into a new table in one go.
template <typename Row>
bool writeTable(const QString& path, const std::vector<DbfField>& fields, int count, Row row,
                QString* error) {
    if (!dbf::create(path, fields, error))
        return false;
    std::vector<std::vector<QString>> rows;
    rows.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        rows.push_back(row(i));
    std::vector<const std::vector<QString>*> all;
    all.reserve(rows.size());
    for (const auto& r : rows)
        all.push_back(&r);
    return dbf::appendRecords(path, all, error) == dbf::Outcome::Written;
}

bool writeDoses(const QString& path, const QDate& date, int count, QString* error) {
    const QString dat = dbf::dateText(date);
    static const char* const modes[] = {"Автомат", "Ручной"};
    return writeTable(
        path, daily::dosingFields(), count,
        [&](int i) {
            const int second = int(qint64(i) * 86400 / count);
            const int doser = 1 + i % 6;
            return std::vector<QString>{clock(second),
                                        dat,
                                        QString::number(second / 3600),
                                        QString::number(second / 60 % 60),
                                        QString::number(doser),
                                        QString::number(2000 + 500 * doser),
                                        QString::number(10 + i % 12),
                                        QString::number(1950 + 500 * doser + i % 97),
                                        QString::fromUtf8(modes[i % 7 == 0])};
        },
        error);
}

bool writeEvents(const QString& path, const QDate& date, int count, QString* error) {
    const QString dat = dbf::dateText(date);
    return writeTable(
        path, daily::journalFields(), count,
        [&](int i) {
            const int second = int(qint64(i) * 86400 / count);
            return std::vector<QString>{
                clock(second), dat,
                QStringLiteral("Дозатор %1: вес не достигнут за отведённое время, скип %2")
                    .arg(1 + i % 6)
                    .arg(1 + i % 2),
                QString::number(i % 3 == 0 ? 1 : 0)};
        },
        error);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    const QDate date = a.size() > 2 ? QDate::fromString(a[2], Qt::ISODate) : QDate();
    if (a.size() < 3 || !date.isValid()) {
        std::fprintf(stderr, "usage: busy_day WORKDIR YYYY-MM-DD [DOSES] [EVENTS] [SNAPSHOTS]\n");
        return 2;
    }
    const QString dir = a[1];
    const int doses = a.size() > 3 ? a[3].toInt() : 40000;
    const int events = a.size() > 4 ? a[4].toInt() : 10000;
    const int snapshots = a.size() > 5 ? a[5].toInt() : 150000;
    QString error;
    // The tables are written new: records added to a day's tables already there would make
    // a busier day than the one asked for.
    for (const QDate& day : {date, date.addDays(-1)}) {
        for (const QString& kind : {daily::kDosing, daily::kJournal, daily::kArchive}) {
            const QString path = daily::fileName(dir, kind, day);
            if (QFileInfo::exists(path)) {
                std::fprintf(stderr,
                             "busy_day: %s exists; give a folder without the day's tables\n",
                             qPrintable(path));
                return 1;
            }
        }
    }
    const bool ok =
        writeDoses(daily::fileName(dir, daily::kDosing, date), date, doses, &error) &&
        writeDoses(daily::fileName(dir, daily::kDosing, date.addDays(-1)), date.addDays(-1), doses,
                   &error) &&
        writeEvents(daily::fileName(dir, daily::kJournal, date), date, events, &error) &&
        writeArchiveDay(daily::fileName(dir, daily::kArchive, date), snapshots, &error);
    if (!ok) {
        std::fprintf(stderr, "busy_day: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
