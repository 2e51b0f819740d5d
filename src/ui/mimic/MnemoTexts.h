/*
 * Lists every key of section Mnemo once, as a macro of TEXT and LINES entries, and expands that
 * list twice: here into one struct member per key, and in MnemoTexts.cpp into the entry table
 * behind defaults, load, keyNames and forEach. Both expansions walk the same list, so the members
 * and the table always agree on order, and that order is the reading order. Adding a text means
 * adding one line to the macro, which reaches the struct and the table together. Moving a line
 * changes the order in which keyNames and forEach report the keys.
 */
#pragma once
// The texts of the mimic window (language section Mnemo): its caption, the labels of its
// controls, the close button and the three mode texts its fields show.
#include "TextSection.h"

#include <QString>
#include <functional>

// Section Mnemo in the order it is read: key and Russian text. A label's key is its own name;
// a LINES text has a line break for every "|".
#define KORVEL_MNEMO_TEXTS(TEXT, LINES)                                                            \
    TEXT(MnemoForm, "Мнемосхема")                                                                  \
    LINES(labRegRKO1, "Режим работы |дозаторов РКО-1")                                             \
    LINES(labRegRTP2, "Режим работы |дозаторов РТП-2")                                             \
    TEXT(labZad12, "Задание")                                                                      \
    TEXT(labSkZad12, "Ск.задан.")                                                                  \
    TEXT(labTekVes12, "Тек. вес")                                                                  \
    LINES(labAvrVP12, "Авар.|ВП")                                                                  \
    LINES(labAvrZat12, "Авар.|затв.")                                                              \
    TEXT(labDoza12, "Доза")                                                                        \
    TEXT(labNull12, "0 вес")                                                                       \
    /* the mode texts: local, remote, automatic */                                                 \
    TEXT(lngRegMest, "МЕСТ")                                                                       \
    TEXT(lngRegDist, "ДИСТ")                                                                       \
    TEXT(lngRegAvto, "АВТО")                                                                       \
    TEXT(labRegSkip, "Режим работы скипа")                                                         \
    TEXT(labTimeUpSkip, "Время подъема скипа")                                                     \
    TEXT(labTimeDownSkip, "Время спуска скипа")                                                    \
    TEXT(labUpSkip, "Скип вверху")                                                                 \
    TEXT(labDownSkip, "Скип внизу")                                                                \
    TEXT(labAvrSkip, "Авария скипа")                                                               \
    LINES(labRegTransp1, "Режим работы |транспортера")                                             \
    TEXT(labRegBigTransp, "Режим работы транспортера")                                             \
    TEXT(labBigTransp, "Транспортер сборный")                                                      \
    TEXT(labTransp1, "Транспортер шихты")                                                          \
    TEXT(labTransp2, "Транспортер загрузочный")                                                    \
    TEXT(labAvrBigTransp, "Авария транспортера")                                                   \
    TEXT(labZadCalosh, "Задано калош")                                                             \
    TEXT(labTekCalosh, "Текущая калоша")                                                           \
    LINES(labBigBunUp, "Бункер |приемный")                                                         \
    LINES(labBigBunDown, "Бункер |промежуточный")                                                  \
    LINES(labBigBun1, "Бункер |сдозированной |шихты №1")                                           \
    LINES(labBigBun2, "Бункер |сдозированной |шихты №2")                                           \
    TEXT(labConSost, "Состояние связи")                                                            \
    TEXT(ledConSU1, "ШУ1")                                                                         \
    TEXT(ledConSU2, "ШУ2")                                                                         \
    TEXT(ledConSVU, "ШВУ")                                                                         \
    LINES(labRegPech1, "Режим работы |выгрузки шихты |печи №1")                                    \
    LINES(labRegPech2, "Режим работы |выгрузки шихты |печи №2")                                    \
    TEXT(labPosTel1, "Зад. позиция тележки")                                                       \
    TEXT(btnClose, "Закрыть")                                                                      \
    TEXT(labRegMeh, "Режим работы механизмов ШВУ")                                                 \
    LINES(labTenz, "Состояние|тензопреобразователей")                                              \
    TEXT(labAvrZatTel1, "Авария затвора тележки")                                                  \
    TEXT(labAvrTel1, "Авария тележки")                                                             \
    TEXT(labAvrBigBun2, "Авария затвора")                                                          \
    TEXT(labNeBigBun2, "Неисправность уровнемера")                                                 \
    TEXT(labAvrBigBunDown, "Авария вибропитателя")

// Holds one text per key of section Mnemo, and defaults and load return it by value. The layout
// gives its labels, lamps and button object names equal to these keys, so a control whose object
// name has no entry in the macro has no text in this section.
struct MnemoTexts {
    // TEXT and LINES expand alike here, so both kinds of key become the same kind of member. The
    // difference between them, a line break for every "|", matters only in the entry table.
    KORVEL_MNEMO_TEXTS(KORVEL_TEXT_FIELD, KORVEL_TEXT_FIELD)

    static MnemoTexts defaults();
    // Reads section Mnemo; a missing file, section or key keeps the Russian text.
    static MnemoTexts load(const PrivateProfile& file);
    // Key names in reading order.
    static const char* const* keyNames(int* count);
    // Hands every key and its text to f, in reading order.
    static void forEach(const MnemoTexts& texts,
                        const std::function<void(const char* key, const QString& text)>& f);
};
