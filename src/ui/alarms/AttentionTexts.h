#pragma once
// The texts of the attention window (language section Attention): its caption and the eight
// signals it watches, with their Russian defaults.
#include "TextSection.h"

#include <QString>
#include <array>

// Section Attention in the order it is read: key and Russian text; the inner double quotes
// are part of the texts. labEvent1 to labEvent8 go with bits 0 to 7 of the signal byte.
#define KORVEL_ATTENTION_TEXTS(TEXT, AT)                                                           \
    TEXT(AttentionForm, "Внимание")                                                                \
    AT(labEvent1, labEvent, 0,                                                                     \
       "Нет сигнала \"Разрешение на выгрузку дозаторов\" от координатора для печи 1")              \
    AT(labEvent2, labEvent, 1,                                                                     \
       "Нет сигнала \"Разрешение движения тележки\" от координатора для печи 1")                   \
    AT(labEvent3, labEvent, 2, "Нет пустого печного бункера печи 1")                               \
    AT(labEvent4, labEvent, 3,                                                                     \
       "Нет сигнала \"Разрешение на выгрузку дозаторов\" от координатора для печи 2")              \
    AT(labEvent5, labEvent, 4, "Нет загрузки бункера шихты печи 2")                                \
    AT(labEvent6, labEvent, 5, "Нет пустого печного бункера печи 2")                               \
    AT(labEvent7, labEvent, 6, "В координаторе нет сигнала \"Конец выгрузки\" от печи 1")          \
    AT(labEvent8, labEvent, 7, "В координаторе нет сигнала \"Конец выгрузки\" от печи 2")

struct AttentionTexts {
    KORVEL_ATTENTION_TEXTS(KORVEL_TEXT_FIELD, KORVEL_TEXT_NONE)
    std::array<QString, 8> labEvent; // labEvent1 .. labEvent8

    static AttentionTexts defaults();
    // Reads section Attention; a missing file, section or key keeps the Russian text.
    static AttentionTexts load(const PrivateProfile& file);
    // Key names in reading order.
    static const char* const* keyNames(int* count);
};
