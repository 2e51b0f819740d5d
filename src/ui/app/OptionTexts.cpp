/*
 * One table expanded from KORVEL_OPTION_TEXTS serves defaults, reading section Option and key
 * names, so all three share keys and order.
 */
#include "OptionTexts.h"

namespace {
using Texts = OptionTexts;
const textsection::Entry<Texts> kEntries[] = {KORVEL_OPTION_TEXTS(KORVEL_TEXT_ENTRY)};
} // namespace

OptionTexts OptionTexts::defaults() {
    return textsection::defaults(kEntries);
}

OptionTexts OptionTexts::load(const PrivateProfile& file) {
    return textsection::load(file, QStringLiteral("Option"), kEntries);
}

const char* const* OptionTexts::keyNames(int* count) {
    return textsection::keyNames(kEntries, count);
}
