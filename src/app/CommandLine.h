#pragma once
// The station's command line; its forms and options are listed once, in CommandFacts.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

struct CommandLine {
    QString device; // serial device in place of /dev/ttyS<n-1>
    // The working folder when --workdir names none.
    static constexpr char kDefaultWorkDir[] = "~/korvel-station";
    QString workDir; // as given; empty: kDefaultWorkDir
    QString mqtt;    // the broker to publish to, in place of Url of [Mqtt] in korvel.ini
    // The factor the station is drawn at, in place of Scale of korvel.ini: kScaleNotGiven,
    // Settings::kAutoScale or 1 to 4.
    static constexpr double kScaleNotGiven = -1.0;
    double scale = kScaleNotGiven;
    bool help = false;
    bool version = false;
    QString exportKind; // empty: run the station
    QDate date;
    int shift = 0;
    bool last = false; // --last: date (and shift) are worked out by lastEnded() when exporting
    int doser = 0;
    QString pdf;
    QString error; // set when the arguments cannot be used

    static CommandLine parse(const QStringList& arguments);

    // The report --last stands for at the moment `now`: for a shift report the shift that
    // ended most recently and its date (shift 1 of a date runs from 22:00 of the day before to
    // 06:00, shift 2 to 14:00, shift 3 to 22:00; at 06:00 sharp shift 1 has just ended); for
    // the reports of a day (protocol, journal, history) the last whole day, yesterday, with
    // shift 0.
    struct Period {
        QDate date;
        int shift = 0;
    };
    static Period lastEnded(const QString& kind, const QDateTime& now);
    // The usage (--help); with a working folder, the folder that would be used is named at
    // the end.
    static QString usage(const QString& workDir = QString());

    // The working folder in use: `given` (kDefaultWorkDir when empty) with a leading "~" for
    // the home folder, made absolute.
    static QString resolveWorkDir(const QString& given);
    // Makes sure a working folder exists; a folder it creates is given the sample language
    // file (copied from `sample`). False with *error when the folder cannot be created.
    static bool prepareWorkDir(const QString& dir, const QString& sample, QString* error);
    // The sample language file beside the program: <prefix>/share/korvel/lang/english.ini
    // for an installed program, lang/english.ini of the source tree for a build; empty when
    // neither exists.
    static QString sampleLanguageFile();
};
