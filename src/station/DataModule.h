#pragma once
// TDM, the data module: owns the process image, the link routines and the poll thread, the
// alarm evaluation and the three record writers, and runs the steps of a good poll cycle.
// It lives for the whole run; the main window drives it through the Station interface.
#include "AlarmEvaluator.h"
#include "AlarmStates.h"
#include "ArchiveWriter.h"
#include "ComLink.h"
#include "ComThread.h"
#include "DosingRecorder.h"
#include "EventQueue.h"
#include "JournalWriter.h"
#include "MainTexts.h"
#include "ProcessImage.h"
#include "Recovery.h"
#include "SetpointSend.h"
#include "Station.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class TDM : public Station {
public:
    // Where events go: the main window's AvariaMemo, through the ordered event queue. Called
    // on the poll thread for alarms and dosing or archive write failures.
    using EventSink = std::function<void(const QString& text, QRgb colour, EventTag tag)>;

    // `journalFailures` shows a failed journal write in the event list without a journal
    // record of its own; it is connected before the first record can be written.
    TDM(const QString& workDir, EventSink events, EventSink journalFailures = {});
    // Stops polling and saves what could not be written (see saveUnwritten).
    ~TDM() override;

    // Station
    void setDevice(const QString& path) override { link.setDevice(path); }
    QString openPort(int port, int speed) override { return Initial(port, speed); }
    bool portOpen() const override { return link.portOpen(); }
    void closePort() override { link.close(); }
    void startPolling() override;
    void pausePolling() override { thread.pause(); }
    void resumePolling() override { thread.resume(); }
    void stopPolling() override;
    void journal(const QString& text, int code, EventTag tag) override { Jurnal(text, code, tag); }
    void setMaxArhDay(int days) override { maxArhDay_.store(days); }
    void setTexts(std::shared_ptr<const MainTexts> texts) override { texts_.set(std::move(texts)); }
    // The texts of the moment, from any thread.
    std::shared_ptr<const MainTexts> texts() const { return texts_.get(); }

    // The routines by their names.
    QString Initial(int port, int speed) { return link.Initial(port, speed); }
    void Trans(quint8 rcv, quint8 snd, quint8 func, quint8 lo, quint8 hi, quint16 count) {
        link.Trans(rcv, snd, func, lo, hi, count);
    }
    void VerifyAlarms();
    void CompleteDoza();
    void Arhive();
    // The tag says what the line is to the plant network; the journal keeps text and code.
    void Jurnal(const QString& text, int code, EventTag tag = {});

    // At start: records an earlier run could not write go into their own days' tables on a
    // thread of their own, beside polling, and one event line says how many once they are
    // all written. A small backlog is written before this returns (at most a quarter of a
    // second), so that it comes ahead of the run's first records.
    void recoverUnwritten();
    // Waits until the recovery has written what it can; true when it has before the deadline.
    bool waitRecovered(int milliseconds) { return recovery_.waitIdle(milliseconds); }
    // Records the recovery has written in this run.
    int recoveredCount() const { return recovery_.written(); }
    // At the end, after the last record: the recovery stops (what it has not written stays
    // in the recovery file), the kept dosing and journal records get one more try, and what
    // is still unwritten is added to the recovery file (failing that, one line per record on
    // the error output). Returns the number of records saved.
    int saveUnwritten();

    QString workDir() const { return workDir_; }

    // The port named on the command line instead of the one of the settings.
    void setDeviceOverride(const QString& path) { link.setDeviceOverride(path); }
    // What opening the port asks of the system, for tests (ComLink::System).
    void setPortSystem(ComLink::System system) { link.setSystem(std::move(system)); }
    // The process image the windows draw from (they read copies taken under its lock).
    const ProcessImage& processImage() const { return image; }
    // How often the port was opened; the poll thread's link status carries the number it
    // was made under.
    unsigned portOpenings() const { return link.openings(); }
    // Failed exchanges in a row, for the mimic's link display.
    int linkFailureCount() const { return thread.failureCount(); }
    // The poll thread's window effects (link status and icon, stop and attention colours,
    // link events, failed steps) as its signals.
    const TComThread& pollSignals() const { return thread; }
    // What is wrong now and whether anyone has seen it: the fault bits and the link loss.
    AlarmStates& alarms() { return alarmStates; }
    // What the plant network is told, each on the thread that makes it: every event line
    // with its kind ("alarm", "clearing", "message", "write failure"), every dose record's
    // values, the image after every good answer, and the link state whenever it changes:
    // "open" before the first answer, "good", "lost", or "error" with its reason while the
    // port is not open (a port that cannot be opened is no link however long it stays so,
    // and its reason says more than "lost"). Set before polling starts.
    // An event line as the journal recorded it: its text, what it is, the record's moment.
    struct NetworkEvent {
        QString text;
        EventTag tag;
        QDateTime time;
    };
    struct NetworkHooks {
        std::function<void(const NetworkEvent& event)> event;
        std::function<void(const DoseRecord& record)> dose;
        std::function<void(const ImageData& image)> goodAnswer;
        std::function<void(const char* state, const QString& reason)> link;
        // After a poll cycle that wrote dose records to the day's table (poll thread).
        std::function<void()> dosed;
    };
    void setNetworkHooks(NetworkHooks hooks);

    // Where the poll cycle's calls for the window thread go (a retry of kept journal records):
    // the window's event queue, so that they take the one channel in order with the events.
    // Set while the poll thread does not run. Unset, they go to the data module's own queue
    // on the thread that made it.
    using WindowCalls = std::function<void(std::function<void()>)>;
    void setWindowCalls(WindowCalls calls) { windowCalls_ = std::move(calls); }

    // What the link event being sent is to the plant network: the link alarm's line, its
    // clearing, or a message. Set by the data module's own handler of TComThread::linkEvent,
    // connected first, so valid in the handlers connected after it (poll thread only).
    EventTag linkEventTag() const { return linkEventTag_; }

    // One red event line: what stood under a file's name was moved aside.
    void reportMovedAside(const QString& fileName, const QString& movedTo);

    // The dosing task's way to the controller.
    SetpointSend& setpointSend() { return setpoints; }

private:
    MainTextsSlot texts_;
    ProcessImage image;
    ComLink link{image, texts_};
    TComThread thread{link, image, texts_};
    AlarmEvaluator evaluator;
    AlarmStates alarmStates;
    SetpointSend setpoints{link, *this, image};

    int maxArhDay() const { return maxArhDay_.load(); }
    void reportWriteFailure(const EventSink& sink, const QString& fileName);
    // Records kept too long in memory go to the recovery file, with one event line.
    bool spill(const QString& prefix, const std::vector<DailyWriter::Record>& records);
    // Every poll cycle: kept records of every kind are tried again.
    void retryKept();
    void retryJournal();
    // The records kept unwritten, by kind, as the recovery file lists them.
    std::vector<recovery::Kind> keptKinds() const;

    QString workDir_;
    EventSink events_;
    EventSink journalFailure_;
    std::atomic<int> maxArhDay_{45};
    // Kept journal records exist (the journal writer lives on the window thread; the poll
    // cycle only asks it to try again).
    std::atomic<bool> journalKept_{false};
    NetworkHooks network_;
    // The link state last published and the reason that came with it; poll thread only.
    QByteArray linkStatePublished_;
    QString linkReasonPublished_;
    WindowCalls windowCalls_;
    EventTag linkEventTag_; // poll thread only
    bool dosed_ = false;    // poll thread only: a dose recorded in this cycle
    EventQueue ownCalls_{{}};

    DosingRecorder dosing;
    JournalWriter journalWriter;
    ArchiveWriter archive;
    // Last, so that it stops first: its worker reports through the members above.
    recovery::Store recovery_;
};
