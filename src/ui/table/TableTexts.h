#pragma once
// The setpoint table's texts (section Table of the language file) with their Russian
// defaults, and the points where the send waits: its two message boxes and its pause.
#include "TextSection.h"

#include <QString>
#include <array>
#include <functional>

class QWidget;

// Section Table in the order it is read: key and Russian text. lngHeld is a value the
// controller holds that its field cannot show (the field's tool tip); lngWillChange and the
// three lngChange texts are the lines of the confirmation that name each value the send would
// change: %1 the doser or furnace, %2 the value held, %3 the value sent. labMat0 to labMat9
// are the legend of the material codes.
#define KORVEL_TABLE_TEXTS(TEXT, AT)                                                               \
    TEXT(TableForm, "Таблица заданий")                                                             \
    TEXT(labName, "Таблица заданий")                                                               \
    TEXT(btnClose, "Закрыть")                                                                      \
    TEXT(lngDozator, "ДОЗАТОР")                                                                    \
    TEXT(btnRec1, "Передать задание")                                                              \
    TEXT(panCnt1, "КОЛИЧЕСТВО ПОРЦИЙ ДЛЯ ПЕЧИ")                                                    \
    TEXT(labZad1, "Задание (0 - 1000 кг)")                                                         \
    TEXT(labKod1, "Код материала")                                                                 \
    TEXT(labPortion1, "Количество порций (1 - 9)")                                                 \
    TEXT(lngWantRec, "Вы действительно желаете передать задание?")                                 \
    TEXT(lngErrorRec, "Задание не передано.")                                                      \
    TEXT(lngHeld, "В контроллере: %1")                                                             \
    TEXT(lngWillChange, "Задание изменится:")                                                      \
    TEXT(lngChangeZad, "Дозатор %1: %2 → %3")                                                      \
    TEXT(lngChangeKod, "Дозатор %1, код материала: %2 → %3")                                       \
    TEXT(lngChangePortion, "Печь %1, количество порций: %2 → %3")                                  \
    TEXT(grpColor, "Коды и цвета материалов")                                                      \
    AT(labMat0, labMat, 0, "0 - Нет материала")                                                    \
    AT(labMat1, labMat, 1, "1 - Кокс")                                                             \
    AT(labMat2, labMat, 2, "2 - Кварцевая руда")                                                   \
    AT(labMat3, labMat, 3, "3 - Кварцевая руда")                                                   \
    AT(labMat4, labMat, 4, "4 - Кварцевая руда")                                                   \
    AT(labMat5, labMat, 5, "5 - Кварцит")                                                          \
    AT(labMat6, labMat, 6, "6 - Металлоконцентрат")                                                \
    AT(labMat7, labMat, 7, "7 - Кварцевая руда")                                                   \
    AT(labMat8, labMat, 8, "8 - Известь")                                                          \
    AT(labMat9, labMat, 9, "9 - Ферросиликохром")

struct TableTexts {
    KORVEL_TABLE_TEXTS(KORVEL_TEXT_FIELD, KORVEL_TEXT_NONE)
    std::array<QString, 10> labMat; // labMat0 .. labMat9, by material code

    static TableTexts defaults();
    // Reads section Table of the language file; every missing key keeps its default.
    static TableTexts load(const PrivateProfile& file);
    static TableTexts load(const QString& langFilePath);
    // Key names in reading order.
    static const char* const* keyNames(int* count);
};

struct TableHooks {
    // Asks the operator; true only for Yes.
    std::function<bool(QWidget* parent, const QString& title, const QString& text)> confirm;
    // Error box with an OK button.
    std::function<void(QWidget* parent, const QString& title, const QString& text)> error;
    // Blocks the calling thread for ms milliseconds.
    std::function<void(int ms)> wait;

    // The real message boxes and a plain sleep.
    static TableHooks defaults();
};
