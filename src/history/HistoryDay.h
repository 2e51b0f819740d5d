#pragma once
// One doser's curves over one day, read from the day's weight archive: per point (in record
// order) the set dose, the corrected setpoint and the current weight, and per record its time
// text. Every record is a point, unless the day was thinned out for a drawing of known width.
#include <QByteArray>
#include <QList>
#include <QString>

struct MainTexts;

struct HistoryDay {
    int doser = 0;
    int records = 0;    // the records read (those marked deleted are not counted)
    QList<double> keys; // the points' record ordinals: 0, 1, 2, ... when none was left out
    QList<double> zad;  // ZADn, set dose
    QList<double> kor;  // KORn, corrected setpoint
    QList<double> ves;  // VESn, current weight
    QByteArray times;   // the TIME fields as stored, timeWidth bytes per record
    int timeWidth = 0;

    int size() const { return records; }
    // The TIME text of record i (decoded, trailing blanks removed).
    QString timeLabel(int i) const;
};

// Reads doser n's (1 to 6) fields TIME, ZADn, KORn and VESn from an archive table; records
// marked deleted are skipped. Returns false with a clear *error when the file is missing, is
// not a table or lacks one of the fields.
//
// columns > 0 keeps only the points that a drawing of the whole day that many pixels wide
// needs: the records are split into that many runs of consecutive ones, and of each run the
// first and last point and, for each curve, a point where it is lowest and one where it is
// highest are kept, so that no peak is lost. Every record keeps its time.
bool loadHistoryDay(const QString& path, int doser, const MainTexts& texts, HistoryDay* day,
                    QString* error, int columns = 0);
