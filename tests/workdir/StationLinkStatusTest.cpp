// The link status panel of the whole station against the simulator, when the line goes away
// under it: the device path is moved away and the port is opened again (the settings dialog's
// "Применить", a hang-up signal) or was never there (start-up). The label must show the port's
// error text in red from then on, whatever the poll thread had said just before, until an
// exchange succeeds again.
#include "Controls.h"
#include "EventList.h"
#include "ImageList.h"
#include "MainTexts.h"
#include "MainUnitKorvel.h"
#include "OptUnit.h"
#include "PosixSerialPort.h"
#include "SimProcess.h"
#include "StationRoot.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <cerrno>
#include <grp.h>
#include <sys/stat.h>
#include <vector>

namespace {
constexpr QRgb kRed = 0xFFFF0000u;
constexpr QRgb kLinkText = 0xFF363670u;

QRgb labelColour(const QLabel* label) {
    return label->palette().color(QPalette::WindowText).rgba();
}

QString describe(const QLabel* label) {
    return QStringLiteral("\"%1\" in #%2")
        .arg(label->text())
        .arg(labelColour(label) & 0xFFFFFF, 6, 16, QLatin1Char('0'));
}

// The status icon as the panel composes it: the icon on the panel's grey.
QImage statusIcon(int icon) {
    QPixmap p(16, 16);
    p.fill(QColor(0xDF, 0xDF, 0xDE));
    QPainter painter(&p);
    painter.drawPixmap(0, 0, ImageList1::pixmap(icon));
    painter.end();
    return p.toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage shownIcon(const QLabel* image) {
    return image->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
}

// Presses "Применить" in the settings dialog as soon as it is up.
void applySettingsWhenShown() {
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer] {
        if (auto* dialog = qobject_cast<TOptForm*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            dialog->btnOK->click();
        }
    });
    timer->start();
}
} // namespace

class TestStationLinkStatus : public QObject {
    Q_OBJECT
private slots:
    void failedReopenStaysRed_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("silent");
        QTest::newRow("settings dialog, controller answering") << "dialog" << false;
        QTest::newRow("settings dialog, controller silent") << "dialog" << true;
        QTest::newRow("hang-up, controller answering") << "hangup" << false;
        QTest::newRow("hang-up, controller silent") << "hangup" << true;
    }

    // Link good (or lost, the controller silent), the device path moved away, the port opened
    // again: the error text in red within a second and still ten seconds later; the line back
    // and opened once more: the good link at the first answer.
    void failedReopenStaysRed() {
        QFETCH(QString, path);
        QFETCH(bool, silent);
        QTemporaryDir work, config, state;
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
        SimProcess sim({});
        QVERIFY(!sim.path().empty());
        const QString device = work.filePath("ttyPLANT");
        QVERIFY(QFile::link(QString::fromStdString(sim.path()), device));
        StationRoot root({work.path(), device, config.filePath("korvel.ini"), {}});
        TMainFormKorvel& form = root.mainForm();
        const QLabel* status = control<QLabel>(form, "StatLabel");
        const TComThread& poll = root.dataModule().pollSignals();
        const auto texts = root.dataModule().texts();
        const QString portError = texts->lngCOMError + QStringLiteral(" -1");
        QTRY_VERIFY_WITH_TIMEOUT(poll.linkState() == TComThread::Good, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(status->text(), texts->lngSviazGood, 5000);
        if (silent) {
            sim.command("silent*8");
            QTRY_VERIFY_WITH_TIMEOUT(poll.linkState() == TComThread::Lost, 10000);
        }

        // The adapter is pulled: the open handle still reaches the controller, the path is gone.
        QVERIFY(QFile::remove(device));
        if (path == "dialog") {
            applySettingsWhenShown();
            form.mnuOptionsClick();
        } else {
            // The signal comes while the window thread is busy: a cycle has run meanwhile and
            // what it said is still waiting for this thread. The poll thread proves it is alive
            // as each pause between cycles begins and ends, so three proofs after now hold a
            // whole cycle; this thread waits for them without taking its events.
            auto proof = poll.lastAlive();
            int proofs = 0;
            QDeadlineTimer busy(10000);
            while (proofs < 3 && !busy.hasExpired()) {
                QThread::msleep(5); // the step of the wait for the poll thread's proofs
                if (poll.lastAlive() != proof) {
                    proof = poll.lastAlive();
                    ++proofs;
                }
            }
            QCOMPARE(proofs, 3);
            form.reopenPort();
        }
        QVERIFY(!root.dataModule().portOpen());
        QTRY_VERIFY2_WITH_TIMEOUT(status->text() == portError && labelColour(status) == kRed,
                                  qPrintable(describe(status)), 1000);
        // Whatever the poll thread said before the re-open has arrived by now, and the cycles
        // after it have run: ten seconds watched, a stretch of time, not a wait.
        for (int wait : {1000, 9000}) {
            QTest::qWait(wait);
            QVERIFY2(status->text() == portError && labelColour(status) == kRed,
                     qPrintable(describe(status)));
        }
        // No port is a failed exchange: the link is lost (the mimic's lamp red, the icon
        // blinking) even when the controller answered last.
        QCOMPARE(poll.linkState(), TComThread::Lost);
        QCOMPARE(poll.failureCount(), TComThread::kMaxFailures);

        // The line is back (a silent controller answers again after its eight silences): the
        // next good answer shows the good link.
        QVERIFY(QFile::link(QString::fromStdString(sim.path()), device));
        form.reopenPort();
        QVERIFY(root.dataModule().portOpen());
        // Named, not written into the macro: QTRY takes its timeout unbracketed, and a
        // conditional there made the first wait step the whole minute.
        const int backWithin = silent ? 60000 : 5000;
        QTRY_VERIFY2_WITH_TIMEOUT(status->text() == texts->lngSviazGood &&
                                      labelColour(status) == kLinkText,
                                  qPrintable(describe(status)), backWithin);
        QTRY_COMPARE_WITH_TIMEOUT(shownIcon(control<QLabel>(form, "StatImage")),
                                  statusIcon(ImageList1::LinkGood), 2000);
        form.close();
    }

    // No line at start-up: the error text in red from the start and ten seconds later, and the
    // link lost.
    void missingLineAtStartUp() {
        QTemporaryDir work, config, state;
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
        StationRoot root(
            {work.path(), work.filePath("ttyGONE"), config.filePath("korvel.ini"), {}});
        TMainFormKorvel& form = root.mainForm();
        const QLabel* status = control<QLabel>(form, "StatLabel");
        const QString portError = root.dataModule().texts()->lngCOMError + QStringLiteral(" -1");
        QVERIFY2(status->text() == portError && labelColour(status) == kRed,
                 qPrintable(describe(status)));
        QTest::qWait(10000); // ten seconds watched: a stretch of time, not a wait
        QVERIFY2(status->text() == portError && labelColour(status) == kRed,
                 qPrintable(describe(status)));
        const TComThread& poll = root.dataModule().pollSignals();
        QCOMPARE(poll.linkState(), TComThread::Lost);
        QCOMPARE(poll.failureCount(), TComThread::kMaxFailures);
        form.close();
    }

    // A device refused because the user is not in the group that owns it: one red line in the
    // event list (and the journal) names the device and the group, at each opening that meets
    // it; a user in that group, or another failure, gets no such line. The refusal comes
    // through the data module's system seam, since root may open anything.
    void aDeviceRefusedForItsGroupIsAnEventLine() {
        QTemporaryDir work, config, state;
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
        const QString device = work.filePath("ttyUSB0");
        QFile plain(device);
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(device).constData(), &st), 0);
        const group* g = ::getgrgid(st.st_gid);
        const QString name = g ? QString::fromLocal8Bit(g->gr_name) : QString::number(st.st_gid);

        StationRoot root({work.path(), device, config.filePath("korvel.ini"), {}});
        TMainFormKorvel& form = root.mainForm();
        const QLabel* status = control<QLabel>(form, "StatLabel");
        const EventList* events = control<EventList>(form, "events");
        const QString advice =
            root.dataModule().texts()->lngCOMGroup.arg(device, name); // "Нет доступа к ..."
        const auto adviceLines = [&] {
            int n = 0;
            for (int i = 0; i < events->size(); ++i)
                if (events->at(i).text.endsWith(QStringLiteral("  ") + advice)) {
                    ++n;
                    if (!events->at(i).alarm)
                        return -1;
                }
            return n;
        };
        QCOMPARE(adviceLines(), 0); // a plain file is no terminal: no group to join

        std::vector<gid_t> groups{st.st_gid + 1};
        root.dataModule().setPortSystem({[](const QString&, QString* why, int* err) {
                                             *why = QStringLiteral("Permission denied");
                                             *err = EACCES;
                                             return std::unique_ptr<PosixSerialPort>();
                                         },
                                         [&groups] { return groups; }});
        form.reopenPort();
        QTRY_COMPARE_WITH_TIMEOUT(adviceLines(), 1, 2000);
        QCOMPARE(status->text(), root.dataModule().texts()->lngCOMError + QStringLiteral(" -1"));
        groups.push_back(st.st_gid);
        form.reopenPort();
        // The window's one ordered channel: a call posted now runs after every line the
        // opening posted.
        bool passed = false;
        form.postToWindow([&passed] { passed = true; });
        QTRY_VERIFY_WITH_TIMEOUT(passed, 5000);
        QCOMPARE(adviceLines(), 1);
        form.close();
    }
};

QTEST_MAIN(TestStationLinkStatus)
#include "StationLinkStatusTest.moc"
