/*
 * Builds one entry table from the Attention key list and uses it for the default texts, for
 * reading section Attention and for listing the key names.
 */
#include "AttentionTexts.h"

namespace {
using Texts = AttentionTexts;
// One entry per key, in the order the macro lists them.
const textsection::Entry<Texts> kEntries[] = {
    KORVEL_ATTENTION_TEXTS(KORVEL_TEXT_ENTRY, KORVEL_TEXT_AT_ENTRY)};
} // namespace

AttentionTexts AttentionTexts::defaults() {
    return textsection::defaults(kEntries);
}

AttentionTexts AttentionTexts::load(const PrivateProfile& file) {
    return textsection::load(file, QStringLiteral("Attention"), kEntries);
}

const char* const* AttentionTexts::keyNames(int* count) {
    return textsection::keyNames(kEntries, count);
}
