#pragma once
// The texts of the settings dialog (language section Option), with their Russian defaults.
#include "TextSection.h"

#include <QString>

// Section Option in the order it is read: key and Russian text.
#define KORVEL_OPTION_TEXTS(TEXT)                                                                  \
    TEXT(OptForm, "Настройки")                                                                     \
    TEXT(grpCOM, "COM-порт")                                                                       \
    TEXT(grpSpeed, "Скорость COM-порта")                                                           \
    TEXT(grpArhiv, "Архив")                                                                        \
    TEXT(labSpeed, "Скорость")                                                                     \
    TEXT(labBits, "бит/с")                                                                         \
    TEXT(labMax, "Максимальное количество дней:")                                                  \
    TEXT(btnOK, "Применить")                                                                       \
    TEXT(btnCancel, "Отменить")                                                                    \
    TEXT(chkHorn, "Звуковая сигнализация")                                                         \
    TEXT(labDevice, "Устройство")

struct OptionTexts {
    KORVEL_OPTION_TEXTS(KORVEL_TEXT_FIELD)

    static OptionTexts defaults();
    // Reads section Option; a missing file, section or key keeps the Russian text.
    static OptionTexts load(const PrivateProfile& file);
    // Key names in reading order.
    static const char* const* keyNames(int* count);
};
