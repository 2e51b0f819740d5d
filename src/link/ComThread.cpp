#include "ComThread.h"

#include "ComLink.h"
#include "MainTexts.h"
#include "ProcessImage.h"

#include <exception>

TComThread::TComThread(ComLink& link, ProcessImage& image, const MainTextsSlot& texts,
                       QObject* parent)
    : QThread(parent), link_(link), texts_(texts), image_(image) {}

TComThread::~TComThread() {
    stop();
}

void TComThread::setGoodAnswerSteps(std::function<void()> verifyAlarms,
                                    std::function<void()> completeDoza,
                                    std::function<void()> arhive) {
    steps_[0] = std::move(verifyAlarms);
    steps_[1] = std::move(completeDoza);
    steps_[2] = std::move(arhive);
}

void TComThread::pause() {
    std::unique_lock lock(mutex_);
    paused_ = true;
    cv_.wait(lock, [this] { return !inCycle_; });
}

void TComThread::resume() {
    {
        std::lock_guard lock(mutex_);
        paused_ = false;
    }
    cv_.notify_all();
}

void TComThread::stop() {
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = true;
    }
    cv_.notify_all();
    wait();
}

void TComThread::run() {
    Execute();
}

bool TComThread::waitBetweenCycles() {
    std::unique_lock lock(mutex_);
    proveAlive();
    // The pause between cycles; a stop ends it at once.
    cv_.wait_for(lock, cyclePause_, [this] { return stopRequested_; });
    // A paused thread starts no cycle until it is resumed, and still proves it is alive.
    while (!cv_.wait_for(lock, cyclePause_, [this] { return stopRequested_ || !paused_; }))
        proveAlive();
    proveAlive();
    if (stopRequested_)
        return false;
    inCycle_ = true;
    return true;
}

void TComThread::Execute() {
    while (waitBetweenCycles()) {
        pollCycle();
        {
            std::lock_guard lock(mutex_);
            inCycle_ = false;
        }
        cv_.notify_all();
    }
}

void TComThread::runStep(int index, const char* name) {
    if (!steps_[index])
        return;
    QString reason;
    try {
        steps_[index]();
        stepFailing_[index] = false;
        return;
    } catch (const std::exception& e) {
        reason = QString::fromLocal8Bit(e.what());
    } catch (...) {
        reason = QStringLiteral("unknown error");
    }
    if (!stepFailing_[index]) {
        stepFailing_[index] = true;
        emit stepFailed(QString::fromLatin1(name), reason);
    }
}

void TComThread::tellStatus(const QString& text, QRgb colour, unsigned opening) {
    if (told_.status && text == told_.statusText && colour == told_.statusColour &&
        opening == told_.statusOpening)
        return;
    told_.status = true;
    told_.statusText = text;
    told_.statusColour = colour;
    told_.statusOpening = opening;
    emit statusChanged(text, colour, opening);
}

void TComThread::tellIcon(int icon, unsigned opening) {
    if (told_.icon && icon == told_.iconIndex && opening == told_.iconOpening)
        return;
    told_.icon = true;
    told_.iconIndex = icon;
    told_.iconOpening = opening;
    emit iconChanged(icon, opening);
}

void TComThread::tellColours(QRgb stop, QRgb attention) {
    const bool first = !told_.colours;
    told_.colours = true;
    if (first || stop != told_.stop)
        emit stopColour(stop);
    if (first || attention != told_.attention)
        emit attentionColour(attention);
    told_.stop = stop;
    told_.attention = attention;
}

void TComThread::pollCycle() {
    const bool open = link_.portOpen();
    if (open) {
        link_.Trans(1, 0, 1, 0, 0, 130);
        if (link_.result() == ComLink::kGood) {
            runStep(0, "VerifyAlarms");
            runStep(1, "CompleteDoza");
            runStep(2, "Arhive");
            const ImageData image = image_.snapshot();
            const bool stop = image.bit(25, 7) || image.bit(76, 7);
            tellColours(stop ? kRed : kPanelGrey, image.byte(88) != 0 ? kRed : kPanelGrey);
        }
    }
    const unsigned result = link_.result();
    const unsigned opening = link_.openings();
    const auto texts = texts_.get();
    if (result != ComLink::kGood || !open) {
        // A port that is not open is a failed exchange too: the line is gone (an adapter
        // pulled, a device path missing) and nothing is watched, so the link is lost after
        // four cycles as it is when the controller is silent, whatever the last answer was.
        if (failures_ < kMaxFailures)
            ++failures_;
        if (failures_ >= kMaxFailures) {
            // A port that could not be opened keeps its error text in the label until an
            // exchange succeeds; only the icon tells of the lost link meanwhile.
            if (open)
                tellStatus(texts->lngSviazBad, kRed, opening);
            state_ = Lost;
            tellIcon(blink_ ? kIconGood : kIconLost, opening);
            blink_ = !blink_;
        }
    }
    if (result == ComLink::kGood && open) {
        failures_ = 0;
        tellStatus(texts->lngSviazGood, kGoodText, opening);
        state_ = Good;
        tellIcon(kIconGood, opening);
    }
    const int state = state_;
    if (state != previousState_ && state == Lost)
        emit linkEvent(texts->lngSviazBad, kRed);
    if (state != previousState_ && state == Good)
        emit linkEvent(texts->lngSviazGood, kGoodEvent);
    previousState_ = state;
    runStep(3, "Retry");
}
