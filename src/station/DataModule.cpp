#include "DataModule.h"

#include "Colours.h"
#include "ErrorOutput.h"
#include "MainTexts.h"
#include "Recovery.h"

#include <QFileInfo>
#include <QTextStream>

#include <utility>

namespace {
using colours::kBlack;
using colours::kRed;
} // namespace

TDM::TDM(const QString& workDir, EventSink events, EventSink journalFailures)
    : workDir_(workDir), events_(std::move(events)), journalFailure_(std::move(journalFailures)),
      dosing(
          workDir, [this] { return maxArhDay(); },
          [this](const QString& file) { reportWriteFailure(events_, file); }),
      journalWriter(
          workDir, [this] { return maxArhDay(); },
          [this](const QString& file) { reportWriteFailure(journalFailure_, file); }),
      archive(
          workDir, [this] { return maxArhDay(); },
          [this](const QString& file) { reportWriteFailure(events_, file); }),
      recovery_(
          workDir,
          {[this](const QString& file, const QString& movedTo) { reportMovedAside(file, movedTo); },
           [this](int count, const QString& rejectedFile) {
               if (events_)
                   events_(texts_.get()->lngRecoveryRejected +
                               QStringLiteral(" %1, %2").arg(count).arg(
                                   QFileInfo(rejectedFile).fileName()),
                           kRed, {});
           },
           [this](int count) {
               if (events_)
                   events_(texts_.get()->lngRecovered + QLatin1Char(' ') + QString::number(count),
                           kBlack, {});
           },
           [this](const QString& file) { reportWriteFailure(events_, file); },
           [this](const QString& file, const QString& movedTo, DailyWriter::Aside) {
               reportMovedAside(file, movedTo);
           },
           [this] { return maxArhDay(); }}) {
    for (DailyWriter* w : std::initializer_list<DailyWriter*>{&dosing, &journalWriter, &archive})
        w->setAsideReport([this](const QString& file, const QString& movedTo, DailyWriter::Aside) {
            reportMovedAside(file, movedTo);
        });
    dosing.setSpill([this](const std::vector<DailyWriter::Record>& records) {
        return spill(dosing.prefix(), records);
    });
    journalWriter.setSpill([this](const std::vector<DailyWriter::Record>& records) {
        return spill(journalWriter.prefix(), records);
    });
    // A device the user may not open for want of its group: the operator is told how.
    link.setEvents([this](const QString& text) {
        if (events_)
            events_(text, kRed, {});
    });
    thread.setGoodAnswerSteps([this] { VerifyAlarms(); }, [this] { CompleteDoza(); },
                              [this] { Arhive(); });
    thread.setEveryCycleStep([this] { retryKept(); });
    // The alarm states follow the same evaluation that reports; the link loss is an alarm
    // of its own, kept on the poll thread as the link event is made.
    evaluator.setStates(&alarmStates);
    // Taken on the poll thread as the link event is made (the thread itself its context).
    QObject::connect(
        &thread, &TComThread::linkEvent, &thread,
        [this](const QString&, QRgb colour) {
            const QDateTime now = QDateTime::currentDateTime();
            // The line is the link alarm's; a good link that ends no loss (the first answer
            // of a run) is a message.
            if (colour == kRed) {
                alarmStates.came(AlarmStates::kLinkLoss, now);
                linkEventTag_ = {EventKind::Alarm, AlarmStates::kLinkLoss};
            } else if (alarmStates.went(AlarmStates::kLinkLoss, now)) {
                linkEventTag_ = {EventKind::Clearing, AlarmStates::kLinkLoss};
            } else {
                linkEventTag_ = {EventKind::Message};
            }
        },
        Qt::DirectConnection);
}

TDM::~TDM() {
    stopPolling();
    saveUnwritten();
}

void TDM::startPolling() {
    if (!thread.isRunning())
        thread.start();
}

void TDM::stopPolling() {
    if (thread.isRunning())
        thread.stop();
    // What the recovery has not written yet stays in its file for the next start.
    recovery_.stop();
    // Dosing records kept after a failed write get one more chance before the end.
    dosing.flushKept();
}

void TDM::setNetworkHooks(NetworkHooks hooks) {
    network_ = std::move(hooks);
    dosing.setOnRecord([this](const DoseRecord& record) {
        dosed_ = true;
        if (network_.dose)
            network_.dose(record);
    });
}

void TDM::CompleteDoza() {
    dosing.CompleteDoza(image);
    // Told once the cycle's records are in the table, so that what is read from it has them.
    if (std::exchange(dosed_, false) && network_.dosed)
        network_.dosed();
}

void TDM::Arhive() {
    const ImageData now = image.snapshot();
    archive.Arhive(now);
    if (network_.goodAnswer)
        network_.goodAnswer(now);
}

void TDM::Jurnal(const QString& text, int code, EventTag tag) {
    // The record's one clock reading is the message's time too.
    const QDateTime moment = journalWriter.Jurnal(text, code);
    journalKept_.store(journalWriter.keptCount() > 0);
    if (network_.event)
        network_.event({text, tag.resolved(code == JournalWriter::Alarm ? kRed : kBlack), moment});
}

void TDM::retryKept() {
    // On the poll thread, after every cycle, good or not.
    if (network_.link) {
        const char* state = "error";
        QString reason;
        if (!link.portOpen()) {
            reason = link.openError();
            if (reason.isEmpty())
                reason = QStringLiteral("the port is not open");
        } else {
            const int s = thread.linkState();
            state = s == TComThread::Good ? "good" : s == TComThread::Lost ? "lost" : "open";
        }
        if (state != linkStatePublished_ || reason != linkReasonPublished_) {
            linkStatePublished_ = state;
            linkReasonPublished_ = reason;
            network_.link(state, reason);
        }
    }
    if (dosing.keptCount() > 0)
        dosing.flushKept();
    if (journalKept_.load()) {
        auto retry = [this] { retryJournal(); };
        if (windowCalls_)
            windowCalls_(retry);
        else
            ownCalls_.post(retry);
    }
}

void TDM::retryJournal() {
    journalWriter.flushKept();
    journalKept_.store(journalWriter.keptCount() > 0);
}

void TDM::recoverUnwritten() {
    recovery_.start();
    recovery_.waitIdle(250);
}

std::vector<recovery::Kind> TDM::keptKinds() const {
    return {{dosing.prefix(), dosing.keptRecords()},
            {journalWriter.prefix(), journalWriter.keptRecords()}};
}

bool TDM::spill(const QString& prefix, const std::vector<DailyWriter::Record>& records) {
    QString error;
    if (!recovery_.append({{prefix, records}}, &error)) {
        erroroutput::write(erroroutput::Error, "korvel: " + error);
        return false;
    }
    if (events_)
        events_(texts_.get()->lngKeptSpilled + QLatin1Char(' ') + QString::number(records.size()),
                kBlack, {});
    return true;
}

int TDM::saveUnwritten() {
    recovery_.stop();
    dosing.flushKept();
    journalWriter.flushKept();
    const std::vector<recovery::Kind> kinds = keptKinds();
    const int count = int(kinds[0].records.size() + kinds[1].records.size());
    if (count == 0)
        return 0;
    QString error;
    if (recovery_.append(kinds, &error)) {
        erroroutput::write(erroroutput::Warning,
                           QStringLiteral("korvel: %1 records could not be written; they are kept "
                                          "in %2 and will be written at the next start")
                               .arg(count)
                               .arg(recovery::filePath(workDir_)));
    } else {
        erroroutput::write(erroroutput::Error,
                           QStringLiteral("korvel: %1 records could not be written nor saved (%2):")
                               .arg(count)
                               .arg(error));
        for (const recovery::Kind& k : kinds)
            for (const DailyWriter::Record& r : k.records)
                erroroutput::write(erroroutput::Error, recovery::describe(k.prefix, r));
    }
    dosing.dropKept();
    journalWriter.dropKept();
    journalKept_.store(false);
    return count;
}

void TDM::VerifyAlarms() {
    // The texts of the moment: a language switch applies to the next message.
    const auto texts = texts_.get();
    evaluator.VerifyAlarms(image.snapshot(), *texts,
                           [this](const QString& text, QRgb colour, EventTag tag) {
                               if (events_)
                                   events_(text, colour, tag);
                           });
}

void TDM::reportWriteFailure(const EventSink& sink, const QString& fileName) {
    const QString text = texts_.get()->lngErrWrite + QLatin1Char(' ') + fileName;
    // A failed journal write has no journal record to be published from.
    const EventTag tag{EventKind::WriteFailure};
    if (&sink == &journalFailure_ && network_.event)
        network_.event({text, tag, QDateTime::currentDateTime()});
    if (sink)
        sink(text, kRed, tag);
}

void TDM::reportMovedAside(const QString& fileName, const QString& movedTo) {
    if (events_)
        events_(texts_.get()->lngFileAside + QLatin1Char(' ') + QFileInfo(fileName).fileName() +
                    QStringLiteral(" -> ") + QFileInfo(movedTo).fileName(),
                kRed, {});
}
