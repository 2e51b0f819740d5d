#pragma once
// The texts of the history window (language section History), with their Russian defaults.
#include "TextSection.h"

#include <QString>

// Section History in the order it is read: key and Russian text. The printed page's footer is
// "Стр. %1 из %2" (the page and the number of pages) and "Напечатано %1" (the moment printed).
#define KORVEL_HISTORY_TEXTS(TEXT)                                                                 \
    TEXT(HistoryForm, "История")                                                                   \
    TEXT(labName, "История за")                                                                    \
    TEXT(btnClose, "Закрыть")                                                                      \
    TEXT(lngDozator, "Дозатор")                                                                    \
    TEXT(btnPrint, "Печать")                                                                       \
    TEXT(btnZoomIn, "Увеличить")                                                                   \
    TEXT(btnZoomOut, "Уменьшить")                                                                  \
    TEXT(btnReset, "Восстановить")                                                                 \
    TEXT(lngSeries1, "Заданная доза")                                                              \
    TEXT(lngSeries2, "Скор. задание")                                                              \
    TEXT(lngSeries3, "Текущий вес")                                                                \
    TEXT(lngVes, "Вес")                                                                            \
    TEXT(lngKg, "кг")                                                                              \
    TEXT(lngTime, "Время")                                                                         \
    TEXT(lngWaitPlease, "Подождите пожалуйста...")                                                 \
    TEXT(lngPageOf, "Стр. %1 из %2")                                                               \
    TEXT(lngPrinted, "Напечатано %1")

// A set made without a file holds the Russian texts.
struct HistoryTexts {
#define KORVEL_HISTORY_TEXT_FIELD(name, russian) QString name = QString::fromUtf8(russian);
    KORVEL_HISTORY_TEXTS(KORVEL_HISTORY_TEXT_FIELD)
#undef KORVEL_HISTORY_TEXT_FIELD

    static HistoryTexts defaults();
    // Reads section History of the language file in its fixed order; a missing file,
    // section or key keeps the default.
    static HistoryTexts load(const PrivateProfile& file);
    static HistoryTexts load(const QString& langFilePath);
    // Key names in reading order.
    static const char* const* keyNames(int* count);
};
