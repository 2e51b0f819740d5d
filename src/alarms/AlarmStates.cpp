/*
 * Keeps one entry per alarm id, moving through normal, active and unacknowledged, active and
 * acknowledged, and cleared but unacknowledged as came, went and acknowledge are called, each
 * under one mutex. Every change that takes place raises the revision and goes through tell, which
 * hands the observer the changed entry with the list of entries not normal, then calls the change
 * listener, both with the mutex still held. Ids are places in AlarmEvaluator's evaluation order,
 * plus kLinkLoss, which key and text handle apart.
 */
#include "AlarmStates.h"

#include "AlarmEvaluator.h"
#include "MainTexts.h"

#include <algorithm>

// Each entry carries its own index as id, so copies returned by list() still say which alarm they
// are.
AlarmStates::AlarmStates() {
    for (int i = 0; i < kCount; ++i)
        entries_[std::size_t(i)].id = i;
}

// From normal or cleared-unacknowledged, an occurrence starts afresh; an alarm already active
// returns false and is not counted again in arrivals.
bool AlarmStates::came(int id, const QDateTime& when) {
    if (id < 0 || id >= kCount)
        return false;
    std::lock_guard lock(mutex_);
    AlarmEntry& e = entries_[std::size_t(id)];
    if (e.state == AlarmState::ActiveUnacknowledged || e.state == AlarmState::ActiveAcknowledged)
        return false;
    // A new occurrence: from normal, or again before anyone acknowledged the last one.
    e.state = AlarmState::ActiveUnacknowledged;
    e.came = when;
    e.cleared = QDateTime();
    e.acknowledgedAt = QDateTime();
    e.acknowledgedBy.clear();
    ++arrivals_;
    ++revision_;
    tell(e, AlarmTransition::Raise);
    return true;
}

// An unacknowledged alarm that clears stays listed until acknowledged; an acknowledged one goes
// straight to normal. Normal or already cleared entries return false.
bool AlarmStates::went(int id, const QDateTime& when) {
    if (id < 0 || id >= kCount)
        return false;
    std::lock_guard lock(mutex_);
    AlarmEntry& e = entries_[std::size_t(id)];
    if (e.state == AlarmState::ActiveUnacknowledged) {
        e.state = AlarmState::ClearedUnacknowledged;
        e.cleared = when;
    } else if (e.state == AlarmState::ActiveAcknowledged) {
        e.state = AlarmState::Normal;
        e.cleared = when;
    } else {
        return false;
    }
    ++revision_;
    tell(e, AlarmTransition::Clear);
    return true;
}

// Active becomes active-acknowledged, cleared-unacknowledged becomes normal; the time and who are
// recorded either way.
bool AlarmStates::acknowledge(int id, const QDateTime& when, const QString& who) {
    if (id < 0 || id >= kCount)
        return false;
    std::lock_guard lock(mutex_);
    AlarmEntry& e = entries_[std::size_t(id)];
    if (e.state == AlarmState::ActiveUnacknowledged)
        e.state = AlarmState::ActiveAcknowledged;
    else if (e.state == AlarmState::ClearedUnacknowledged)
        e.state = AlarmState::Normal;
    else
        return false;
    e.acknowledgedAt = when;
    e.acknowledgedBy = who;
    ++revision_;
    tell(e, AlarmTransition::Acknowledge);
    return true;
}

// Works from a snapshot taken by list(), then locks once per entry inside acknowledge, which
// checks the state again. Returned ids follow the list's order, newest first.
std::vector<int> AlarmStates::acknowledgeAll(const QDateTime& when, const QString& who) {
    std::vector<int> done;
    for (const AlarmEntry& e : list())
        if (e.state != AlarmState::ActiveAcknowledged && acknowledge(e.id, when, who))
            done.push_back(e.id);
    return done;
}

void AlarmStates::tell(const AlarmEntry& after, AlarmTransition transition) const {
    if (observer_)
        observer_(after, transition, listLocked());
    if (changeListener_)
        changeListener_();
}

void AlarmStates::setChangeListener(std::function<void()> listener) {
    std::lock_guard lock(mutex_);
    changeListener_ = std::move(listener);
}

std::vector<AlarmEntry> AlarmStates::list() const {
    std::lock_guard lock(mutex_);
    return listLocked();
}

// The caller must hold the mutex. Newest occurrence first; equal times put the higher id first.
std::vector<AlarmEntry> AlarmStates::listLocked() const {
    std::vector<AlarmEntry> out;
    for (const AlarmEntry& e : entries_)
        if (e.state != AlarmState::Normal)
            out.push_back(e);
    std::stable_sort(out.begin(), out.end(), [](const AlarmEntry& a, const AlarmEntry& b) {
        return a.came != b.came ? a.came > b.came : a.id > b.id;
    });
    return out;
}

AlarmEntry AlarmStates::entry(int id) const {
    std::lock_guard lock(mutex_);
    // An id out of range gives a default entry rather than failing.
    return id >= 0 && id < kCount ? entries_[std::size_t(id)] : AlarmEntry{};
}

// Cleared alarms still waiting for acknowledgement count as unacknowledged.
bool AlarmStates::anyUnacknowledged() const {
    std::lock_guard lock(mutex_);
    return std::any_of(entries_.begin(), entries_.end(), [](const AlarmEntry& e) {
        return e.state == AlarmState::ActiveUnacknowledged ||
               e.state == AlarmState::ClearedUnacknowledged;
    });
}

std::uint64_t AlarmStates::arrivals() const {
    std::lock_guard lock(mutex_);
    return arrivals_;
}

std::uint64_t AlarmStates::revision() const {
    std::lock_guard lock(mutex_);
    return revision_;
}

// Bit ids read as image byte and bit: id 8 is kBits[8], status index 1, bit 0, so "25.0".
QString AlarmStates::key(int id) {
    if (id == kLinkLoss)
        return QStringLiteral("link");
    const auto [imageByte, bit] = AlarmEvaluator::imageBitOf(id);
    return QStringLiteral("%1.%2").arg(imageByte).arg(bit);
}

// Normal, and any value not listed, reads as "normal".
const char* AlarmStates::stateName(AlarmState state) {
    switch (state) {
    case AlarmState::ActiveUnacknowledged:
        return "active-unack";
    case AlarmState::ActiveAcknowledged:
        return "active-ack";
    case AlarmState::ClearedUnacknowledged:
        return "cleared-unack";
    case AlarmState::Normal:
        break;
    }
    return "normal";
}

const char* AlarmStates::transitionName(AlarmTransition transition) {
    switch (transition) {
    case AlarmTransition::Raise:
        return "raise";
    case AlarmTransition::Clear:
        return "clear";
    case AlarmTransition::Acknowledge:
        break;
    }
    return "ack";
}

// An id out of range gives an empty text, as alarmMessageOf does.
QString AlarmStates::text(int id, const MainTexts& texts) {
    if (id == kLinkLoss)
        return texts.lngSviazBad;
    return AlarmEvaluator::alarmMessageOf(id, texts);
}
