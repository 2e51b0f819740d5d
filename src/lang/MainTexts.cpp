/*
 * Builds the reading table from the same list as the struct's fields, so both keep the same order.
 * MainTextsSlot holds the current set behind a mutex-guarded shared pointer, and a reader always
 * takes a complete set.
 */
#include "MainTexts.h"

#include "TextSection.h"

namespace {
const QString kSection = QStringLiteral("Main");

// Each entry pairs the stringized key name and the Russian default with a pointer to the field it
// fills.
const textsection::Entry<MainTexts> kEntries[] = {
#define KORVEL_MAIN_TEXT_ENTRY(name, russian) {#name, russian, &MainTexts::name},
    KORVEL_MAIN_TEXTS(KORVEL_MAIN_TEXT_ENTRY)
#undef KORVEL_MAIN_TEXT_ENTRY
};
} // namespace

MainTexts MainTexts::defaults() {
    return textsection::defaults(kEntries);
}

MainTexts MainTexts::load(const PrivateProfile& file) {
    return textsection::load(file, kSection, kEntries);
}

const char* const* MainTexts::keyNames(int* count) {
    return textsection::keyNames(kEntries, count);
}

MainTextsSlot::MainTextsSlot()
    : current_(std::make_shared<const MainTexts>(MainTexts::defaults())) {}

const MainTextsSlot& MainTextsSlot::builtIn() {
    // A function-local static, made once on first use; the language makes its initialisation
    // thread-safe.
    static const MainTextsSlot slot;
    return slot;
}

std::shared_ptr<const MainTexts> MainTextsSlot::get() const {
    std::lock_guard lock(mutex_);
    // Copying the pointer under the lock keeps the taken set alive even after a later set replaces
    // it.
    return current_;
}

void MainTextsSlot::set(std::shared_ptr<const MainTexts> texts) {
    std::lock_guard lock(mutex_);
    current_ = std::move(texts);
}
