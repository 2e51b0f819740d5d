/*
 * Holds the last read answer behind one mutex. update() copies the data bytes, refreshes each dose
 * row's current part from its entry and mode bytes, and seeds the setpoint copy once.
 * takeDoseRows() rolls current into previous after handing out a copy, and reset() returns
 * everything to start-up.
 */
#include "ProcessImage.h"

#include <algorithm>

void ProcessImage::update(const std::uint8_t* data) {
    std::lock_guard lock(mutex_);
    std::copy(data, data + 90, data_.b.begin());
    // The completed-dose areas are kept too, so every reader sees the whole answer.
    std::copy(data + 90, data + 128, data_.b.begin() + 90);
    for (int r = 0; r < 6; ++r) {
        // Each row takes six entry bytes and then its mode byte. For example, doser 5's row reads
        // bytes 103 to 108 and then byte 127; the last two rows take byte 102.
        std::copy(data + kRowEntry[r], data + kRowEntry[r] + 6, rows_[r].current.begin());
        rows_[r].current[6] = data[kRowMode[r]];
    }
    // Only the first answer after start or reset() seeds the setpoint copy; after that only
    // setBlock1 and setBlock2 change it.
    if (!firstAnswer_) {
        const int b1[7] = {2, 3, 4, 5, 6, 7, 13};
        for (int i = 0; i < 7; ++i)
            setpoints_.block1[i] = data[b1[i]];
        for (int i = 0; i < 12; ++i)
            setpoints_.block2[i] = data[32 + i];
        setpoints_.block2[12] = data[53];
        firstAnswer_ = true;
    }
}

ImageData ProcessImage::snapshot() const {
    std::lock_guard lock(mutex_);
    return data_;
}

SetpointCopy ProcessImage::setpoints() const {
    std::lock_guard lock(mutex_);
    return setpoints_;
}

void ProcessImage::setBlock1(const std::array<std::uint8_t, 7>& block) {
    std::lock_guard lock(mutex_);
    setpoints_.block1 = block;
}

void ProcessImage::setBlock2(const std::array<std::uint8_t, 13>& block) {
    std::lock_guard lock(mutex_);
    setpoints_.block2 = block;
}

bool ProcessImage::hasFirstAnswer() const {
    std::lock_guard lock(mutex_);
    return firstAnswer_;
}

void ProcessImage::reset() {
    std::lock_guard lock(mutex_);
    data_ = ImageData{};
    setpoints_ = SetpointCopy{};
    firstAnswer_ = false;
    rows_ = {};
}

std::array<DoseRow, 6> ProcessImage::doseRows() const {
    std::lock_guard lock(mutex_);
    return rows_;
}

std::array<DoseRow, 6> ProcessImage::takeDoseRows() {
    std::lock_guard lock(mutex_);
    // The copy is taken before the roll-over, so the caller still gets the old previous parts to
    // compare against.
    const std::array<DoseRow, 6> taken = rows_;
    for (DoseRow& row : rows_)
        row.previous = row.current;
    return taken;
}
