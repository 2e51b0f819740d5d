// Renders the main window with fixed contents to a PNG file:
//   main_snapshot OUT.png
// Three event lines (two in black, one alarm in red) under a fixed date and time, the event
// panel expanded, the link good, the stop panel red and the attention button yellow, and an
// unacknowledged alarm blinking the alarm button. The station behind the window is quiet (no
// line, no poll thread); the horn is switched off in the settings, so no sound is tried.
// Controls are found by their object names, so the program renders any build of the window.
#include "AlarmStates.h"
#include "Colours.h"
#include "EventList.h"
#include "Fonts.h"
#include "ImageList.h"
#include "MainUnitKorvel.h"
#include "QuietStation.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListView>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QToolButton>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        fprintf(stderr, "usage: main_snapshot OUT.png\n");
        return 2;
    }
    installFontSubstitutions();
    // A text cursor that blinks would be caught on or off by chance.
    QGuiApplication::styleHints()->setCursorFlashTime(0);
    QTemporaryDir dir;
    const QString work = dir.filePath(QStringLiteral("work"));
    QDir().mkpath(work);
    const QString ini = dir.filePath(QStringLiteral("korvel.ini"));
    QFile settings(ini);
    if (!settings.open(QIODevice::WriteOnly))
        return 1;
    settings.write("[Data]\nComPort=1\nMaxArhDay=45\nComSpeed=115200\nLanguage=\nHorn=0\n");
    settings.close();

    QuietStation station;
    AlarmStates alarms;
    const QDateTime when(QDate(2026, 3, 14), QTime(9, 26, 53));
    alarms.came(3, when);
    TMainFormKorvel window(station, {ini, work});
    window.setAlarms(alarms);
    window.AlarmTimerTimer();
    window.setLinkStatus(QStringLiteral("Связь с ШВУ установлена"), colours::kLinkText);
    window.setLinkIcon(ImageList1::LinkGood);
    window.setStopColour(colours::kRed);
    window.setAttentionColour(0xFFFFFF00u);

    // The start-up line carries the moment of the run: the list is cleared and filled again
    // with lines of a fixed moment, as the window adds them (the newest current).
    auto* events = window.findChild<EventList*>();
    auto* list = window.findChild<QListView*>(QStringLiteral("lstAvaria"));
    auto* upDown = window.findChild<QToolButton*>(QStringLiteral("btnUpDown"));
    if (!events || !list || !upDown) {
        fprintf(stderr, "main_snapshot: a control of the main window is missing\n");
        return 1;
    }
    events->clear();
    events->add(QStringLiteral("Запуск программы"), colours::kBlack, when);
    events->add(QStringLiteral("Авария затвора дозатора 3"), colours::kRed, when.addSecs(7));
    events->add(QStringLiteral("Связь с ШВУ установлена"), colours::kBlack, when.addSecs(9));
    list->setCurrentIndex(events->index(0));
    upDown->click();

    window.resize(866, 559);
    window.show();
    app.processEvents();
    return window.grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
