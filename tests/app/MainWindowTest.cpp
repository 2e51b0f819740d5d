// The main window with a recording stand-in for the plant side.
#include "AlarmStates.h"
#include "ClampSpinEdit.h"
#include "Controls.h"
#include "Horn.h"
#include "MainTexts.h"
#include "MainUnitKorvel.h"
#include "OptUnit.h"
#include "ProcessSignals.h"
#include "SmallForms.h"
#include "Station.h"
#include "StationScale.h"
#include "TestPaths.h"
#include "Version.h"

#include "BevelPanel.h"
#include "CalendarDateEdit.h"
#include "Cp1251.h"

#include "EventList.h"
#include "ModalDeadline.h"
#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <csignal>
#include <functional>
#include <memory>
#include <thread>

namespace {
class RecordingStation : public Station {
public:
    QStringList calls;
    QList<QPair<QString, int>> journalRecords;
    bool open = false;
    bool failOpen = false;
    QString device;
    void setDevice(const QString& path) override { device = path; }
    // "open <port> <speed>", and the settings' device after them when one is set.
    QString openPort(int port, int speed) override {
        calls << QStringLiteral("open %1 %2").arg(port).arg(speed) +
                     (device.isEmpty() ? QString() : QLatin1Char(' ') + device);
        open = !failOpen;
        return open ? texts->lngCOMOpen : texts->lngCOMError + QStringLiteral(" -1");
    }
    bool portOpen() const override { return open; }
    void closePort() override { calls << QStringLiteral("close"); }
    void startPolling() override { calls << QStringLiteral("start"); }
    void pausePolling() override { calls << QStringLiteral("pause"); }
    void resumePolling() override { calls << QStringLiteral("resume"); }
    void stopPolling() override { calls << QStringLiteral("stop"); }
    void journal(const QString& text, int code, EventTag) override {
        calls << QStringLiteral("journal %1").arg(code);
        journalRecords.append({text, code});
    }
    void setMaxArhDay(int days) override { calls << QStringLiteral("days %1").arg(days); }
    // The texts the window handed on last.
    std::shared_ptr<const MainTexts> texts =
        std::make_shared<const MainTexts>(MainTexts::defaults());
    void setTexts(std::shared_ptr<const MainTexts> t) override { texts = std::move(t); }
};

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// What the calendar of a date picker in a window of the station shows for December 2026:
// the month's name in its title and the name of the first day of the week over the first
// column of days.
QString calendarNames(QWidget* window) {
    CalendarDateEdit edit(window);
    edit.setDate(QDate(2026, 12, 12));
    QCalendarWidget* cal = edit.calendarWidget();
    auto* month = cal->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
    auto* days = cal->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
    if (!month || !days)
        return QStringLiteral("no calendar");
    const int firstDay = cal->verticalHeaderFormat() == QCalendarWidget::NoVerticalHeader ? 0 : 1;
    return month->text() + QLatin1Char('/') +
           days->model()->data(days->model()->index(0, firstDay)).toString();
}

// The picture the station's desktop entry shows, as a window icon gives it at 48 pixels.
QImage iconImage(const QIcon& icon) {
    return icon.pixmap(QSize(48, 48))
        .toImage()
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QWidget* namedWidget(const char* name) {
    auto* w = new QWidget;
    w->setObjectName(QString::fromLatin1(name));
    return w;
}
} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QString work_;
    QString ini_;

    TMainFormKorvel::Paths paths() const { return {ini_, work_}; }

private slots:
    void aboutBoxNamesTheWorkingFolder() {
        TAboutBox box("/srv/korvel-station");
        QCOMPARE(box.labWorkDir->text(), QString("Рабочая папка: /srv/korvel-station"));
        QVERIFY(!box.labWorkDir->isHidden());
        // A long path is shortened in the middle and never runs past the box.
        TAboutBox deep("/srv/" + QString(300, 'x') + "/end");
        QVERIFY(deep.labWorkDir->fontMetrics().horizontalAdvance(deep.labWorkDir->text()) <=
                deep.labWorkDir->width());
        QVERIFY(deep.labWorkDir->text().endsWith("/end"));
    }

    void init() {
        work_ = dir_.filePath(QStringLiteral("w%1").arg(QDateTime::currentMSecsSinceEpoch()));
        QDir().mkpath(work_);
        ini_ = work_ + QStringLiteral("/cfg/korvel.ini");
    }

    void startAndCloseWithoutFiles() {
        RecordingStation st;
        {
            TMainFormKorvel w(st, paths());
            auto* mnuLanguage = control<QMenu>(w, "mnuLanguage");
            auto* events = control<EventList>(w, "events");
            auto* statLabel = control<QLabel>(w, "StatLabel");
            QCOMPARE(w.windowTitle(),
                     QStringLiteral("Загрузка доменных печей v") + QLatin1String(kKorvelVersion));
            QVERIFY(!mnuLanguage->isEnabled());
            QCOMPARE(mnuLanguage->actions().size(), 0);
            QCOMPARE(events->size(), 1);
            QVERIFY(events->at(0).text.endsWith(QStringLiteral("  Запуск программы")));
            QCOMPARE(statLabel->text(), QStringLiteral("COM-порт открыт"));
            QCOMPARE(statLabel->palette().color(QPalette::WindowText), QColor(0x36, 0x36, 0x70));
            QCOMPARE(control<QToolButton>(w, "btnUpDown")->text(), QStringLiteral("Развернуть"));
            QCOMPARE(control<BevelPanel>(w, "StopPanel")->caption(), QStringLiteral("Останов"));
            QCOMPARE(control<QAction>(w, "mnuTabZad")->shortcut(), QKeySequence(Qt::Key_F1));
            QCOMPARE(control<QAction>(w, "mnuRaport")->shortcut(), QKeySequence(Qt::Key_F6));
            QCOMPARE(st.calls, QStringList({"days 45", "open 1 115200", "start", "journal 0"}));
            st.calls.clear();
            w.close();
            // the thread first, then the exit record (journal only) and settings, then the port
            QCOMPARE(st.calls, QStringList({"stop", "journal 2", "close"}));
            QCOMPARE(events->size(), 1);
        }
        QCOMPARE(st.journalRecords.first(), qMakePair(QStringLiteral("Запуск программы"), 0));
        QCOMPARE(st.journalRecords.last(), qMakePair(QStringLiteral("Выход из программы"), 2));
        QCOMPARE(
            readFile(ini_),
            QByteArray("[Data]\nComPort=1\nMaxArhDay=45\nComSpeed=115200\nLanguage=\nHorn=1\n"));
    }

    void exitRecordFollowsTheLastPolledEvents() {
        // The poll thread's last events are still queued for the window when it closes: an
        // event reported from the thread itself, an alarm posted before the close began, and
        // an alarm of the cycle that ran while the thread was being stopped.
        struct StoppingStation : RecordingStation {
            std::function<void()> onStop;
            void stopPolling() override {
                RecordingStation::stopPolling();
                if (onStop)
                    onStop();
            }
        } st;
        TMainFormKorvel w(st, paths());
        const auto postFromThread = [&](const QString& text) {
            std::thread([&] { w.AvariaMemo(text, 0xFFFF0000); }).join();
        };
        std::thread([&w] { w.AvariaMemo(QStringLiteral("link event"), 0xFF000000); }).join();
        postFromThread(QStringLiteral("alarm queued before the close"));
        st.onStop = [&] { postFromThread(QStringLiteral("alarm of the last cycle")); };
        st.calls.clear();
        w.close();
        // Whatever an event loop would still deliver after the close.
        QApplication::processEvents();
        QStringList texts;
        for (const auto& r : st.journalRecords)
            texts << r.first;
        QCOMPARE(texts,
                 QStringList({"Запуск программы", "link event", "alarm queued before the close",
                              "alarm of the last cycle", "Выход из программы"}));
        QCOMPARE(st.journalRecords.last().second, 2);
        QCOMPARE(st.calls.first(), QStringLiteral("stop"));
        QCOMPARE(st.calls.last(), QStringLiteral("close"));
        QCOMPARE(control<EventList>(w, "events")->size(), 4); // the exit is not listed
    }

    void portFailureShowsRedErrorText() {
        RecordingStation st;
        st.failOpen = true;
        TMainFormKorvel w(st, paths());
        auto* statLabel = control<QLabel>(w, "StatLabel");
        QCOMPARE(statLabel->text(), QStringLiteral("Ошибка COM-порта -1"));
        QCOMPARE(statLabel->palette().color(QPalette::WindowText), QColor(Qt::red));
        QVERIFY(control<EventList>(w, "events")
                    ->at(0)
                    .text.endsWith(QStringLiteral("Запуск программы")));
        QCOMPARE(st.journalRecords.size(), 1);
    }

    void languageMenuAndSwitch() {
        writeFile(work_ + "/english.ini",
                  "[Main]\nMainFormKorvel=Blast furnace charging\nbtnJurnal=Journal\n"
                  "lngRazvernut=Expand\nlngSvernut=Collapse\nlngSviazGood=Link up\n");
        writeFile(work_ + "/deutsch.ini",
                  "[Main]\nMainFormKorvel=" + cp1251::encode("Hochofenbeschickung") +
                      "\nbtnJurnal=Journal DE\n");
        QDir().mkpath(work_ + "/cfg");
        writeFile(ini_, "[Data]\nLanguage=english.ini\n");
        RecordingStation st;
        TMainFormKorvel w(st, paths());
        auto* mnuLanguage = control<QMenu>(w, "mnuLanguage");
        auto* btnJurnal = control<QToolButton>(w, "btnJurnal");
        auto* events = control<EventList>(w, "events");
        w.setViewFactory(TMainFormKorvel::View::Mnemo, [] { return namedWidget("mimic"); });
        w.openView(TMainFormKorvel::View::Mnemo);
        QCOMPARE(w.mdiArea()->subWindowList().size(), 1);

        const QList<QAction*> items = mnuLanguage->actions();
        QVERIFY(mnuLanguage->isEnabled());
        QCOMPARE(items.size(), 2);
        QCOMPARE(items[0]->text(), QStringLiteral("deutsch.ini"));
        QCOMPARE(items[0]->objectName(), QStringLiteral("mnuLang1"));
        QCOMPARE(items[1]->text(), QStringLiteral("english.ini"));
        QVERIFY(!items[0]->isChecked());
        QVERIFY(items[1]->isChecked());
        QCOMPARE(w.windowTitle(),
                 QStringLiteral("Blast furnace charging v") + QLatin1String(kKorvelVersion));
        QCOMPARE(btnJurnal->text(), QStringLiteral("Journal"));
        QCOMPARE(st.texts->lngSviazGood, QStringLiteral("Link up"));

        // the ticked item: nothing changes, no window closes, the list stays
        items[1]->trigger();
        QApplication::processEvents();
        QVERIFY(items[1]->isChecked());
        QCOMPARE(w.mdiArea()->subWindowList().size(), 1);
        QCOMPARE(events->size(), 1);

        w.btnUpDownClick(); // expanded: the new language's collapse text must follow
        items[0]->trigger();
        QApplication::processEvents();
        QTRY_COMPARE(w.mdiArea()->subWindowList().size(), 0);
        QVERIFY(items[0]->isChecked());
        QVERIFY(!items[1]->isChecked());
        QCOMPARE(events->size(), 0);
        QCOMPARE(w.settings().Language, QStringLiteral("deutsch.ini"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Hochofenbeschickung v3.7"));
        QCOMPARE(btnJurnal->text(), QStringLiteral("Journal DE"));
        QCOMPARE(control<QToolButton>(w, "btnUpDown")->text(),
                 QStringLiteral("Свернуть")); // deutsch.ini has none
        QCOMPARE(st.texts->lngSviazGood, QStringLiteral("Связь с ШВУ установлена"));
        w.close();
        QVERIFY(readFile(ini_).contains("Language=deutsch.ini"));
    }

    void languageMenuTicksOnlyTheChosenFile() {
        // A bare name with two dots in it is a file of the working folder like any other.
        for (const char* name : {"a.ini", "plant..v2.ini", "z.ini"})
            writeFile(work_ + "/" + name, "[Main]\nbtnClear=" + QByteArray(name) + "\n");
        QDir().mkpath(work_ + "/cfg");
        writeFile(ini_, "[Data]\nLanguage=plant..v2.ini\n");
        RecordingStation st;
        {
            TMainFormKorvel w(st, paths());
            auto* btnClear = control<QToolButton>(w, "btnClear");
            QCOMPARE(btnClear->text(), QStringLiteral("plant..v2.ini"));
            const QList<QAction*> items = control<QMenu>(w, "mnuLanguage")->actions();
            QCOMPARE(items.size(), 3);
            // Only the chosen file carries a mark, a tick; the others no empty box.
            for (QAction* item : items) {
                const bool chosen = item->text() == QStringLiteral("plant..v2.ini");
                QCOMPARE(item->isChecked(), chosen);
                QCOMPARE(item->isCheckable(), chosen);
            }
            items[2]->trigger();
            QApplication::processEvents();
            QCOMPARE(btnClear->text(), QStringLiteral("z.ini"));
            for (QAction* item : items) {
                const bool chosen = item == items[2];
                QCOMPARE(item->isChecked(), chosen);
                QCOMPARE(item->isCheckable(), chosen);
            }
            // Choosing the ticked one again keeps the tick.
            items[2]->trigger();
            QVERIFY(items[2]->isChecked());
            items[1]->trigger();
            w.close();
        }
        // The choice survives a restart.
        QVERIFY(readFile(ini_).contains("Language=plant..v2.ini"));
        TMainFormKorvel again(st, paths());
        QCOMPARE(control<QToolButton>(again, "btnClear")->text(), QStringLiteral("plant..v2.ini"));
        QVERIFY(control<QMenu>(again, "mnuLanguage")->actions()[1]->isChecked());
    }

    void fileWithOnlyOneKeyChangesOnlyThatText() {
        writeFile(work_ + "/one.ini", "[Main]\nbtnClear=Wipe\n");
        QDir().mkpath(work_ + "/cfg");
        writeFile(ini_, "[Data]\nLanguage=one.ini\n");
        RecordingStation st;
        TMainFormKorvel w(st, paths());
        QCOMPARE(control<QToolButton>(w, "btnClear")->text(), QStringLiteral("Wipe"));
        QCOMPARE(control<QToolButton>(w, "btnJurnal")->text(), QStringLiteral("Журнал работы"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Загрузка доменных печей v3.7"));
        QCOMPARE(control<QMenu>(w, "mnuComands")->title(), QStringLiteral("Функции"));
        QCOMPARE(control<BevelPanel>(w, "btnAttention")->caption(), QStringLiteral("Внимание"));
    }

    void missingLanguageFileTicksNothing() {
        writeFile(work_ + "/english.ini", "[Main]\nbtnClear=Clear\n");
        QDir().mkpath(work_ + "/cfg");
        writeFile(ini_, "[Data]\nLanguage=gone.ini\n");
        RecordingStation st;
        TMainFormKorvel w(st, paths());
        auto* mnuLanguage = control<QMenu>(w, "mnuLanguage");
        QCOMPARE(mnuLanguage->actions().size(), 1);
        QVERIFY(!mnuLanguage->actions()[0]->isChecked());
        QCOMPARE(control<QToolButton>(w, "btnClear")->text(), QStringLiteral("Очистить"));
    }

    void viewCommandClosesTheOpenChildFirst() {
        RecordingStation st;
        TMainFormKorvel w(st, paths());
        w.setViewFactory(TMainFormKorvel::View::Mnemo, [] { return namedWidget("mimic"); });
        w.setViewFactory(TMainFormKorvel::View::Jurnal, [] { return namedWidget("journal"); });
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.activateWindow();
        w.openView(TMainFormKorvel::View::Mnemo);
        QPointer<QMdiSubWindow> first = w.mdiArea()->subWindowList().value(0);
        QVERIFY(first);
        // F4 is the journal's short cut
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTest::keyClick(&w, Qt::Key_F4);
        QTRY_VERIFY(first.isNull());
        QCOMPARE(w.mdiArea()->subWindowList().size(), 1);
        QCOMPARE(w.mdiArea()->subWindowList()[0]->widget()->objectName(),
                 QStringLiteral("journal"));
        QVERIFY(w.mdiArea()->subWindowList()[0]->isMaximized());
        // the same view again is a fresh window
        QPointer<QMdiSubWindow> journal = w.mdiArea()->subWindowList()[0];
        w.openView(TMainFormKorvel::View::Jurnal);
        QTRY_VERIFY(journal.isNull());
        QCOMPARE(w.mdiArea()->subWindowList().size(), 1);
        // a form closing itself takes its frame with it
        w.mdiArea()->subWindowList()[0]->widget()->deleteLater();
        QTRY_COMPARE(w.mdiArea()->subWindowList().size(), 0);
        // the help item does nothing
        control<QAction>(w, "mnuSprav")->trigger();
        QCOMPARE(w.mdiArea()->subWindowList().size(), 0);
    }

    // The size `auto` fits to the screen: a main window of that size shows the mimic's whole
    // design size, no more and no less.
    void theDesignSizeHoldsTheWholeMimic() {
        RecordingStation st;
        TMainFormKorvel w(st, paths());
        w.setViewFactory(TMainFormKorvel::View::Mnemo, [] { return namedWidget("mimic"); });
        w.resize(station_scale::kMainWindowDesignSize);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.openView(TMainFormKorvel::View::Mnemo);
        QCoreApplication::processEvents();
        qInfo() << "around the mimic:" << w.size() - w.mdiArea()->viewport()->size();
        QCOMPARE(w.size(), station_scale::kMainWindowDesignSize);
        QCOMPARE(w.mdiArea()->viewport()->size(), QSize(1036, 737));
    }

    void eventListKeepsThirtyNewestFirst() {
        RecordingStation st;
        TMainFormKorvel w(st, paths());
        auto* events = control<EventList>(w, "events");
        w.btnClearClick();
        QCOMPARE(events->size(), 0);
        for (int i = 1; i <= 31; ++i)
            w.AvariaMemo(QStringLiteral("event %1").arg(i), i % 2 ? 0xFFFF0000 : 0xFF0000FF);
        QCOMPARE(events->size(), 30);
        QVERIFY(events->at(0).text.endsWith(QStringLiteral("  event 31")));
        QVERIFY(events->at(29).text.endsWith(QStringLiteral("  event 2")));
        QCOMPARE(control<QListView>(w, "lstAvaria")->currentIndex().row(), 0);
        QCOMPARE(st.journalRecords.size(), 32); // the start event and all 31
        QCOMPARE(st.journalRecords[31], qMakePair(QStringLiteral("event 31"), 1));
        QCOMPARE(st.journalRecords[30], qMakePair(QStringLiteral("event 30"), 0)); // blue
        w.AvariaMemo("near red", 0xFFFE0000);
        QCOMPARE(st.journalRecords.last().second, 0);
    }

    void eventPanelExpandsAndCollapses() {
        RecordingStation st;
        TMainFormKorvel w(st, paths());
        auto* eventPanel = control<QWidget>(w, "EventPanel");
        auto* btnUpDown = control<QToolButton>(w, "btnUpDown");
        QCOMPARE(eventPanel->height(), 25);
        w.btnUpDownClick();
        QCOMPARE(eventPanel->height(), 57);
        QCOMPARE(btnUpDown->text(), QStringLiteral("Свернуть"));
        w.btnUpDownClick();
        QCOMPARE(eventPanel->height(), 25);
        QCOMPARE(btnUpDown->text(), QStringLiteral("Развернуть"));
    }

    void attentionButtonOpensOneWindow() {
        RecordingStation st;
        TMainFormKorvel w(st, paths());
        auto* btnAttention = control<BevelPanel>(w, "btnAttention");
        int made = 0;
        w.setAttentionFactory([&made] {
            ++made;
            return new QWidget;
        });
        QTest::mousePress(btnAttention, Qt::LeftButton);
        QCOMPARE(btnAttention->innerBevel(), BevelPanel::Bevel::Lowered);
        QTest::mouseRelease(btnAttention, Qt::LeftButton);
        QCOMPARE(btnAttention->innerBevel(), BevelPanel::Bevel::Raised);
        QCOMPARE(made, 1);
        w.btnAttentionClick();
        QCOMPARE(made, 1);
        QPointer<QWidget> first = w.attentionWindow();
        first->close();
        QTRY_VERIFY(first.isNull());
        w.btnAttentionClick();
        QCOMPARE(made, 2);
        w.attentionWindow()->close();
    }

    void indicatorsTakeThePollColours() {
        RecordingStation st;
        TMainFormKorvel w(st, paths());
        w.setStopColour(0xFFFF0000);
        w.setAttentionColour(0xFFFF0000);
        QCOMPARE(control<BevelPanel>(w, "StopPanel")->color(), QColor(Qt::red));
        QCOMPARE(control<BevelPanel>(w, "btnAttention")->color(), QColor(Qt::red));
        w.setLinkStatus(QStringLiteral("Сбой связи с ШВУ"), 0xFFFF0000);
        QCOMPARE(control<QLabel>(w, "StatLabel")->palette().color(QPalette::WindowText),
                 QColor(Qt::red));
        w.setLinkIcon(2);
        const QImage icon = control<QLabel>(w, "StatImage")->pixmap().toImage();
        QCOMPARE(icon.size(), QSize(16, 16));
        QCOMPARE(QColor(icon.pixel(0, 0)), QColor(0xDF, 0xDF, 0xDE)); // background of the bitmap
    }

    // The blink timer wakes the window only while an alarm is unacknowledged: an alarm raised
    // on another thread (the poll thread's) starts it and the button blinks; once all are
    // acknowledged the button is steady, the horn quiet, and the timer stops.
    void alarmTimerRunsOnlyWhileAnAlarmIsUnacknowledged() {
        RecordingStation st;
        AlarmStates alarms;
        auto window = std::make_unique<TMainFormKorvel>(st, paths());
        TMainFormKorvel& w = *window;
        w.setAlarms(alarms);
        auto* timer = control<QTimer>(w, "AlarmTimer");
        auto* button = control<QToolButton>(w, "btnAlarms");
        const QDateTime t0(QDate(2026, 3, 14), QTime(9, 0));
        QTRY_VERIFY_WITH_TIMEOUT(!timer->isActive(), 2000);

        std::thread poll([&] { alarms.came(7, t0); });
        poll.join();
        QTRY_VERIFY_WITH_TIMEOUT(button->property("blinkOn").toBool(), 2000);
        QVERIFY(timer->isActive());
        QTRY_VERIFY_WITH_TIMEOUT(!button->property("blinkOn").toBool(), 2000);
        QTRY_VERIFY_WITH_TIMEOUT(button->property("blinkOn").toBool(), 2000);

        // Cleared but unacknowledged, it still blinks.
        std::thread([&] { alarms.went(7, t0.addSecs(3)); }).join();
        QTest::qWait(1200);
        QVERIFY(timer->isActive());

        w.acknowledgeAll();
        QTRY_VERIFY_WITH_TIMEOUT(!timer->isActive(), 2000);
        QVERIFY(!button->property("blinkOn").toBool());
        QVERIFY(!w.horn()->sounding());

        // Another alarm wakes it again; a window gone is no longer told.
        alarms.came(9, t0.addSecs(10));
        QTRY_VERIFY_WITH_TIMEOUT(button->property("blinkOn").toBool(), 2000);
        window.reset();
        QVERIFY(alarms.came(11, t0.addSecs(20)));
        QCoreApplication::processEvents();
    }

    void settingsDialogClampsAndSelects() {
        QDir().mkpath(work_ + "/cfg");
        writeFile(ini_, "[Data]\nComSpeed=57600\nComPort=2\n");
        RecordingStation st;
        TMainFormKorvel w(st, paths());
        TOptForm dlg(w.settings(), w.workDir());
        dlg.FormActivate();
        QCOMPARE(dlg.Box_Speed->currentIndex(), 11);
        QVERIFY(dlg.com[1]->isChecked());
        QCOMPARE(dlg.SpinEdit2->value(), 45);
        struct {
            const char* typed;
            int shown;
        } cases[] = {{"150", 100}, {"1", 2}, {"abc", 2}, {"77", 77}};
        for (const auto& c : cases) {
            dlg.SpinEdit2->findChild<QLineEdit*>()->setText(QString::fromLatin1(c.typed));
            QCOMPARE(dlg.SpinEdit2->clampedValue(), c.shown);
            dlg.SpinEdit2->interpretText();
            QCOMPARE(dlg.SpinEdit2->value(), c.shown);
        }
        // a speed not in the list leaves no selection, and applying keeps it
        w.settings().ComSpeed = 12345;
        dlg.FormActivate();
        QCOMPARE(dlg.Box_Speed->currentIndex(), -1);
        dlg.com[2]->setChecked(true);
        dlg.SpinEdit2->setValue(10);
        dlg.disconnect(&dlg, &TOptForm::invalidNumber, nullptr, nullptr);
        QSignalSpy invalid(&dlg, &TOptForm::invalidNumber);
        dlg.btnOKClick();
        QCOMPARE(invalid.size(), 1);
        QCOMPARE(w.settings().ComPort, 3);
        QCOMPARE(w.settings().MaxArhDay, 10);
        QCOMPARE(w.settings().ComSpeed, 12345);
        // choosing a rate applies it
        dlg.FormActivate();
        dlg.Box_Speed->setCurrentIndex(6);
        dlg.btnOKClick();
        QCOMPARE(w.settings().ComSpeed, 9600);
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Настройки"));
        QCOMPARE(dlg.btnOK->text(), QStringLiteral("Применить"));
    }

    // Device of the settings is opened in place of the port number's device, at the start and
    // on every re-open, is written back at exit, and the settings dialog shows it read-only
    // above the port list (and nothing there without it).
    void theSettingsDeviceIsOpenedShownAndWrittenBack() {
        const QByteArray byId = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K-if00-port0";
        QDir().mkpath(work_ + "/cfg");
        writeFile(ini_, "[Data]\nComPort=2\nDevice=" + byId + "\n");
        RecordingStation st;
        TMainFormKorvel w(st, paths());
        QCOMPARE(st.calls, QStringList({"days 45", "open 2 115200 " + byId, "start", "journal 0"}));
        st.calls.clear();
        w.reopenPort();
        QCOMPARE(st.calls.at(2), "open 2 115200 " + byId);

        TOptForm dlg(w.settings(), w.workDir());
        dlg.show();
        QVERIFY(dlg.edDevice->isVisible());
        QVERIFY(dlg.edDevice->isReadOnly());
        QCOMPARE(dlg.edDevice->text(), QString::fromLatin1(byId));
        QCOMPARE(dlg.labDevice->text(), QStringLiteral("Устройство"));
        // Above the port list, and everything inside the dialog.
        QVERIFY(dlg.edDevice->geometry().bottom() < dlg.grpCOM->geometry().top());
        for (QWidget* c : {static_cast<QWidget*>(dlg.edDevice), static_cast<QWidget*>(dlg.grpCOM),
                           static_cast<QWidget*>(dlg.btnOK), static_cast<QWidget*>(dlg.btnCancel)})
            QVERIFY2(dlg.rect().contains(c->geometry()), qPrintable(c->objectName()));
        dlg.close();
        w.close();
        QVERIFY(readFile(ini_).contains("\nDevice=" + byId + "\n"));
        QCOMPARE(Settings::load(ini_).Device, QString::fromLatin1(byId));

        // Without a device: no line for it, and the dialog as before.
        RecordingStation plain;
        writeFile(ini_, "[Data]\nComPort=2\n");
        TMainFormKorvel w2(plain, paths());
        QCOMPARE(plain.calls.at(1), QStringLiteral("open 2 115200"));
        TOptForm dlg2(w2.settings(), w2.workDir());
        dlg2.show();
        QVERIFY(!dlg2.edDevice->isVisible());
        QVERIFY(!dlg2.labDevice->isVisible());
        QCOMPARE(dlg2.grpCOM->geometry().top(), 8);
        dlg2.close();
        w2.close();
    }

    // Qt's own texts (standard buttons, file and print dialogs, the month and day names of the
    // date pickers' calendars) follow the language file: Russian with the built-in texts,
    // English with english.ini, and back on a switch. The week begins on Monday in both.
    void qtTextsFollowTheLanguageFile() {
        auto yesNo = [] {
            QMessageBox box(QMessageBox::Question, QString(), QString(),
                            QMessageBox::Yes | QMessageBox::No);
            return box.button(QMessageBox::Yes)->text().remove(QLatin1Char('&')) +
                   QLatin1Char('/') + box.button(QMessageBox::No)->text().remove(QLatin1Char('&'));
        };
        QTemporaryDir work;
        QVERIFY(QFile::copy(testpaths::source(QStringLiteral("lang/english.ini")),
                            work.filePath(QStringLiteral("english.ini"))));
        writeFile(work.filePath(QStringLiteral("russian.ini")), "[Main]\r\n");
        QDir().mkpath(work_ + "/cfg");
        writeFile(ini_, "[Data]\nLanguage=\n");
        RecordingStation st;
        TMainFormKorvel w(st, {ini_, work.path()});
        QCOMPARE(yesNo(), QStringLiteral("Да/Нет"));
        // Russian writes the names of months and days in lower case
        QCOMPARE(calendarNames(&w), QStringLiteral("декабрь/пн"));
        auto choose = [&w](const char* file) {
            for (QAction* a : w.findChildren<QAction*>())
                if (a->text() == QLatin1String(file))
                    return a->trigger();
            QFAIL(file);
        };
        choose("english.ini");
        QCOMPARE(yesNo(), QStringLiteral("Yes/No"));
        QCOMPARE(calendarNames(&w), QStringLiteral("December/Mon"));
        choose("russian.ini");
        QCOMPARE(yesNo(), QStringLiteral("Да/Нет"));
        QCOMPARE(calendarNames(&w), QStringLiteral("декабрь/пн"));
    }

    // The main window, its dialogs and message boxes carry the station's own icon, the
    // picture of its desktop entry, not the toolkit's.
    void everyWindowCarriesTheStationIcon() {
        const QImage station =
            QImage(testpaths::source(QStringLiteral("packaging/icons/korvel-48.png")))
                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QVERIFY(!station.isNull());
        RecordingStation st;
        TMainFormKorvel w(st, paths());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        TOptForm dlg(w.settings(), w.workDir(), &w);
        QMessageBox box(QMessageBox::Warning, QString(), QStringLiteral("x"), QMessageBox::Ok, &w);
        const QList<QPair<const char*, QWidget*>> windows = {
            {"main window", &w}, {"settings dialog", &dlg}, {"message box", &box}};
        for (const auto& [name, window] : windows) {
            QVERIFY2(!window->windowIcon().isNull(), name);
            QVERIFY2(iconImage(window->windowIcon()) == station, name);
        }
    }

    // Applying without a chosen speed tells the operator that the port keeps its speed and
    // which speeds to choose from, in the station's language: the built-in Russian texts or
    // the language file's.
    void settingsDialogInvalidNumberInTheStationsLanguage_data() {
        QTest::addColumn<QByteArray>("mainSection");
        QTest::addColumn<QString>("expected");
        const QString rates = QStringLiteral("110, 300, 600, 1200, 2400, 4800, 9600, 14400, 19200, "
                                             "38400, 56000, 57600, 115200, 128000, 256000");
        QTest::newRow("built-in")
            << QByteArray()
            << QStringLiteral("Скорость COM-порта не выбрана, остаётся прежняя: 12345 бит/с\n"
                              "Выберите в списке одну из скоростей: ") +
                   rates + QStringLiteral(" бит/с");
        QTest::newRow("language file")
            << QByteArray("lngNoSpeed=No speed chosen, the port keeps its speed:\r\n"
                          "lngChooseSpeed=Choose one of the speeds in the list:\r\n"
                          "[Option]\r\nlabBits=bit/s\r\n")
            << QStringLiteral("No speed chosen, the port keeps its speed: 12345 bit/s\n"
                              "Choose one of the speeds in the list: ") +
                   rates + QStringLiteral(" bit/s");
    }
    void settingsDialogInvalidNumberInTheStationsLanguage() {
        QFETCH(QByteArray, mainSection);
        QFETCH(QString, expected);
        QDir().mkpath(work_ + "/cfg");
        writeFile(work_ + "/lang.ini", "[Main]\r\n" + mainSection);
        writeFile(ini_, "[Data]\nComSpeed=12345\nLanguage=lang.ini\n");
        RecordingStation st;
        TMainFormKorvel w(st, paths());
        TOptForm dlg(w.settings(), w.workDir());
        dlg.FormActivate();
        QString shown;
        QTimer poll;
        QElapsedTimer waited;
        waited.start();
        connect(&poll, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                shown = box->text();
                box->reject();
            } else if (waited.elapsed() > 5000) {
                poll.stop(); // no box within the deadline: the comparison below fails
            }
        });
        poll.start(20);
        {
            ModalDeadline deadline(10000, "the settings dialog's message box to be answered");
            dlg.btnOKClick();
            QVERIFY2(!deadline.expired(), deadline.message());
        }
        poll.stop();
        QCOMPARE(shown, expected);
    }

    void settingsDialogReopensThePortBetweenPauseAndResume() {
        RecordingStation st;
        TMainFormKorvel w(st, paths());
        st.calls.clear();
        QTimer::singleShot(0, [&w] {
            auto* dlg = w.findChild<TOptForm*>();
            QVERIFY(dlg);
            dlg->com[2]->setChecked(true);
            dlg->Box_Speed->setCurrentIndex(6);
            dlg->btnOK->click();
        });
        {
            ModalDeadline deadline(10000, "the settings dialog to be applied");
            w.mnuOptionsClick();
            QVERIFY2(!deadline.expired(), deadline.message());
        }
        QCOMPARE(st.calls, QStringList({"pause", "close", "open 3 9600", "days 45", "resume"}));
        QCOMPARE(control<QLabel>(w, "StatLabel")->palette().color(QPalette::WindowText),
                 QColor(0x00, 0x00, 0x80));
        // the file still holds the old values until the program ends
        QVERIFY(!QFile::exists(ini_));
        st.calls.clear();
        QTimer::singleShot(0, [&w] { w.findChild<TOptForm*>()->btnCancel->click(); });
        {
            ModalDeadline deadline(10000, "the settings dialog to be cancelled");
            w.mnuOptionsClick();
            QVERIFY2(!deadline.expired(), deadline.message());
        }
        QVERIFY(st.calls.isEmpty());
        w.close();
        QVERIFY(readFile(ini_).contains("ComPort=3\nMaxArhDay=45\nComSpeed=9600"));
    }

    // SIGHUP opens the line again the way an accepted settings dialog does, once for signals
    // that arrive together, and the station goes on; after a stop it is dropped.
    void hangupOpensTheLineAgain() {
        QVERIFY(ProcessSignals::install());
        RecordingStation st;
        TMainFormKorvel w(st, paths());
        ProcessSignals signals_;
        signals_.setCloseAction([&w] { w.close(); });
        signals_.setReopenAction([&w] { w.reopenPort(); });
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        st.calls.clear();
        ::raise(SIGHUP);
        ::raise(SIGHUP);
        const QStringList reopen{"pause", "close", "open 1 115200", "days 45", "resume"};
        QTRY_COMPARE(st.calls, reopen);
        QTest::qWait(100); // no second re-open in it: a stretch of time, not a wait
        QCOMPARE(st.calls, reopen);
        QVERIFY(!signals_.requested());
        QVERIFY(w.isVisible());

        // A stop and a re-open waiting together: the stop wins and the line is left alone.
        st.calls.clear();
        QTimer::singleShot(0, &w, [] {
            ::raise(SIGHUP);
            ::raise(SIGTERM);
        });
        QTimer::singleShot(5000, &w, [] { QCoreApplication::exit(99); });
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(signals_.requested());
        QVERIFY(!st.calls.contains(QStringLiteral("pause")));
        QCOMPARE(st.calls.last(), QStringLiteral("close"));
    }

    // A stop request with a modal dialog open: the main window closes the orderly way and
    // every event loop ends, the dialog's and the application's.
    void stopSignalEndsTheProgramWithADialogOpen_data() {
        QTest::addColumn<int>("dialog");
        QTest::newRow("about box") << 0;
        QTest::newRow("settings dialog") << 1;
    }
    void stopSignalEndsTheProgramWithADialogOpen() {
        QFETCH(int, dialog);
        QVERIFY(ProcessSignals::install());
        RecordingStation st;
        TMainFormKorvel w(st, paths());
        ProcessSignals stop;
        stop.setCloseAction([&w] { w.close(); });
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QString openDialog;
        QTimer::singleShot(0, &w, [&w, dialog] {
            if (dialog == 0)
                w.mnuAboutClick();
            else
                w.mnuOptionsClick();
        });
        QTimer::singleShot(200, &w, [&openDialog] {
            if (QWidget* modal = QApplication::activeModalWidget())
                openDialog = QString::fromLatin1(modal->metaObject()->className());
            ::raise(SIGTERM);
        });
        // A deadline: without the stop the loop would run on.
        QTimer::singleShot(5000, &w, [] { QCoreApplication::exit(99); });
        const int status = QApplication::exec();
        QVERIFY2(!openDialog.isEmpty(), "no modal dialog was open");
        QCOMPARE(status, 0);
        QVERIFY(stop.requested());
        QVERIFY(!w.isVisible());
        QVERIFY(st.calls.contains(QStringLiteral("journal 2")));
        QCOMPARE(st.calls.last(), QStringLiteral("close"));
        QVERIFY(QFile::exists(ini_));
        // The settings dialog was not applied: the port was not touched after the stop.
        QVERIFY(!st.calls.contains(QStringLiteral("pause")));
    }
};

QTEST_MAIN(TestMainWindow)
#include "MainWindowTest.moc"
