/*
 * Reads one doser's curves for a day from a weight-archive table into a HistoryDay, and decodes
 * the stored time text of a record on request. loadHistoryDay passes a visitor to
 * views::scanTable, which calls it with ranges of records. The visitor stores the time bytes of
 * each record not marked deleted. It then either appends that record's point at once or, when
 * columns is positive, feeds it to a Run that keeps only the points that shape each column. Point
 * keys are ordinals among the records read.
 */
#include "HistoryDay.h"

#include "Cp1251.h"
#include "DayTables.h"
#include "DbfTable.h"

#include <algorithm>
#include <iterator>

QString HistoryDay::timeLabel(int i) const {
    if (i < 0 || i >= size() || timeWidth <= 0)
        return QString();
    // Time fields are stored back to back at a fixed width, so record i starts at i * timeWidth.
    const char* p = times.constData() + static_cast<qsizetype>(i) * timeWidth;
    qsizetype n = timeWidth;
    // Trailing blanks and NUL bytes are dropped before decoding: "12:30   " at a width of 8 gives
    // "12:30".
    while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == '\0'))
        --n;
    return cp1251::decode(p, n);
}

namespace {

struct Point {
    int key;
    double value[3]; // set dose, corrected setpoint, weight
};

// The points of one run of records that a drawing needs: its first and last, and for each
// curve its lowest and highest (the first such where several are equal).
class Run {
public:
    void add(const Point& p) {
        if (empty_) {
            first_ = last_ = p;
            for (int s = 0; s < 3; ++s)
                low_[s] = high_[s] = p;
            empty_ = false;
            return;
        }
        last_ = p;
        for (int s = 0; s < 3; ++s) {
            // Strict comparisons keep the earliest of several equal extremes.
            if (p.value[s] < low_[s].value[s])
                low_[s] = p;
            if (p.value[s] > high_[s].value[s])
                high_[s] = p;
        }
    }
    // Appends the run's points in record order, each once, and starts a new run.
    void flush(HistoryDay* day) {
        if (empty_)
            return;
        // Eight candidates are sorted by record ordinal. A point that is, say, both first and
        // lowest appears twice but is appended once, and a run of a single record yields one
        // point.
        Point kept[8] = {first_, low_[0], high_[0], low_[1], high_[1], low_[2], high_[2], last_};
        std::sort(std::begin(kept), std::end(kept),
                  [](const Point& a, const Point& b) { return a.key < b.key; });
        int previous = -1;
        for (const Point& p : kept) {
            if (p.key == previous)
                continue;
            previous = p.key;
            append(day, p);
        }
        empty_ = true;
    }
    static void append(HistoryDay* day, const Point& p) {
        day->keys.append(p.key);
        day->zad.append(p.value[0]);
        day->kor.append(p.value[1]);
        day->ves.append(p.value[2]);
    }

private:
    bool empty_ = true;
    Point first_{}, last_{}, low_[3]{}, high_[3]{};
};

} // namespace

bool loadHistoryDay(const QString& path, int doser, const MainTexts& texts, HistoryDay* day,
                    QString* error, int columns) {
    *day = HistoryDay();
    if (doser < 1 || doser > 6) {
        if (error)
            *error = QStringLiteral("Нет дозатора с номером %1").arg(doser);
        return false;
    }
    const QByteArray n = QByteArray::number(doser);
    Run run;
    int runOf = 0; // the run the records being read belong to
    const auto visit = [&](const DbfReader& reader, int first, int end,
                           const std::vector<int>& field) {
        const int count = reader.recordCount();
        if (first == 0) {
            // first == 0 marks the start of the table: the time width comes from the field's
            // definition, and the curve lists are reserved in full only when every record becomes
            // a point.
            day->timeWidth = reader.fields()[field[0]].width;
            day->times.reserve(static_cast<qsizetype>(count) * day->timeWidth);
            if (columns <= 0) {
                day->keys.reserve(count);
                day->zad.reserve(count);
                day->kor.reserve(count);
                day->ves.reserve(count);
            }
        }
        for (int r = first; r < end; ++r) {
            if (reader.deleted(r))
                continue;
            const Point p{day->records,
                          {static_cast<double>(reader.number(r, field[1])),
                           static_cast<double>(reader.number(r, field[2])),
                           static_cast<double>(reader.number(r, field[3]))}};
            ++day->records;
            const QByteArrayView t = reader.raw(r, field[0]);
            day->times.append(t.data(), t.size());
            // Short fields are padded with blanks so that each record keeps exactly timeWidth
            // bytes.
            if (t.size() < day->timeWidth)
                day->times.append(day->timeWidth - t.size(), ' ');
            if (columns <= 0) {
                Run::append(day, p);
                continue;
            }
            // A record's run is worked out from r, which counts deleted records too. With 1000
            // records and 200 columns, records 0 to 4 fall in run 0 and records 5 to 9 in run 1.
            // The 64-bit product keeps r * columns from overflowing.
            const int of = static_cast<int>(static_cast<qint64>(r) * columns / count);
            if (of != runOf) {
                run.flush(day);
                runOf = of;
            }
            run.add(p);
        }
    };
    if (!views::scanTable(path, {"TIME", "ZAD" + n, "KOR" + n, "VES" + n}, texts, visit, error)) {
        *day = HistoryDay();
        return false;
    }
    // The last run is flushed after the scan, since no later record can start a new run to flush
    // it.
    run.flush(day);
    day->doser = doser;
    return true;
}
