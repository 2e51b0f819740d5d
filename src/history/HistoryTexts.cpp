/*
 * kEntries is the one table made from the section's key list. Defaults, loading in file order and
 * the key names all come from it through the textsection helpers, and the path overload reads
 * through a PrivateProfile.
 */
#include "HistoryTexts.h"

namespace {
using Texts = HistoryTexts;
const textsection::Entry<Texts> kEntries[] = {KORVEL_HISTORY_TEXTS(KORVEL_TEXT_ENTRY)};
} // namespace

HistoryTexts HistoryTexts::defaults() {
    return textsection::defaults(kEntries);
}

HistoryTexts HistoryTexts::load(const PrivateProfile& file) {
    return textsection::load(file, QStringLiteral("History"), kEntries);
}

HistoryTexts HistoryTexts::load(const QString& langFilePath) {
    return load(PrivateProfile(langFilePath));
}

const char* const* HistoryTexts::keyNames(int* count) {
    return textsection::keyNames(kEntries, count);
}
