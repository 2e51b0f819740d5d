/*
 * Binds section Mnemo's key list to the generic text-section helpers. Each function passes the one
 * entry table built from KORVEL_MNEMO_TEXTS, and load reads the section named Mnemo.
 */
#include "MnemoTexts.h"

namespace {
using Texts = MnemoTexts;
// Built from the same list as the struct's members, so the entries and the fields share one order.
const textsection::Entry<Texts> kEntries[] = {
    KORVEL_MNEMO_TEXTS(KORVEL_TEXT_ENTRY, KORVEL_TEXT_LINES_ENTRY)};
} // namespace

MnemoTexts MnemoTexts::defaults() {
    return textsection::defaults(kEntries);
}

MnemoTexts MnemoTexts::load(const PrivateProfile& file) {
    return textsection::load(file, QStringLiteral("Mnemo"), kEntries);
}

const char* const* MnemoTexts::keyNames(int* count) {
    return textsection::keyNames(kEntries, count);
}

void MnemoTexts::forEach(const MnemoTexts& texts,
                         const std::function<void(const char* key, const QString& text)>& f) {
    textsection::forEach(texts, kEntries, f);
}
