#pragma once
// A language section read into a struct of texts. Each entry names a key, its built-in Russian
// text and the struct's field; the struct and its entries are made from one list of the
// section's texts, so a key is written once. A family of keys numbered in a row (labMat0 to
// labMat9) fills an array of the struct, an element a key; a multi-line text has every "|" of
// its file's text and of its Russian text turned into a line break.
#include "Language.h"
#include "PrivateProfile.h"

#include <QString>
#include <array>
#include <cstddef>
#include <utility>

namespace textsection {

// How the struct holds a text: as written, or with every "|" a line break (lang::multiLine).
enum class Form { Plain, Lines };

template <typename Texts> struct Entry {
    const char* key;
    const char* russian;
    QString Texts::*field = nullptr;       // the key's own field, or
    QString& (*element)(Texts&) = nullptr; // its element of a family (at)
    Form form = Form::Plain;

    QString& in(Texts& t) const { return field ? t.*field : element(t); }
    // Reading only: the element function hands out the text, it never changes it.
    const QString& in(const Texts& t) const { return in(const_cast<Texts&>(t)); }
    QString shown(QString text) const {
        return form == Form::Lines ? lang::multiLine(std::move(text)) : text;
    }
};

// Element I of the family array Family: key labMat3 of the setpoint table is
// at<TableTexts, &TableTexts::labMat, 3>.
template <typename Texts, auto Family, std::size_t I> QString& at(Texts& t) {
    return (t.*Family)[I];
}

// The built-in Russian texts.
template <typename Texts, std::size_t N> Texts defaults(const Entry<Texts> (&entries)[N]) {
    Texts t;
    for (const Entry<Texts>& e : entries)
        e.in(t) = e.shown(QString::fromUtf8(e.russian));
    return t;
}

// Reads the section in the entries' order; a missing key keeps its Russian text.
template <typename Texts, std::size_t N>
Texts load(const PrivateProfile& file, const QString& section, const Entry<Texts> (&entries)[N]) {
    Texts t;
    for (const Entry<Texts>& e : entries)
        e.in(t) = e.shown(file.read(section, QLatin1String(e.key), QString::fromUtf8(e.russian)));
    return t;
}

// The key names in the entries' order.
template <typename Texts, std::size_t N>
const char* const* keyNames(const Entry<Texts> (&entries)[N], int* count) {
    static const auto names = [&entries] {
        std::array<const char*, N> n{};
        for (std::size_t i = 0; i < N; ++i)
            n[i] = entries[i].key;
        return n;
    }();
    *count = int(N);
    return names.data();
}

// Hands every key and its text to f(key, text), in the entries' order.
template <typename Texts, std::size_t N, typename F>
void forEach(const Texts& t, const Entry<Texts> (&entries)[N], F f) {
    for (const Entry<Texts>& e : entries)
        f(e.key, e.in(t));
}

} // namespace textsection

// The pieces a list of texts is expanded with. A list names each text with one of three items:
//   TEXT(key, russian)                  the text of a field named as its key
//   LINES(key, russian)                 the same, multi-line
//   AT(key, family, index, russian)     element index of the array family (labMat0, labMat, 0)
// The struct declares a field for each TEXT and LINES item (KORVEL_TEXT_FIELD; KORVEL_TEXT_NONE
// for the AT items, whose arrays it declares itself); its entries are made where the name Texts
// stands for the struct:
//   using Texts = TableTexts;
//   const textsection::Entry<Texts> kEntries[] = {
//       KORVEL_TABLE_TEXTS(KORVEL_TEXT_ENTRY, KORVEL_TEXT_AT_ENTRY)};
#define KORVEL_TEXT_FIELD(name, russian) QString name;
#define KORVEL_TEXT_NONE(...)
#define KORVEL_TEXT_ENTRY(name, russian) textsection::Entry<Texts>{#name, russian, &Texts::name},
#define KORVEL_TEXT_LINES_ENTRY(name, russian)                                                     \
    textsection::Entry<Texts>{#name, russian, &Texts::name, nullptr, textsection::Form::Lines},
#define KORVEL_TEXT_AT_ENTRY(key, family, index, russian)                                          \
    textsection::Entry<Texts>{#key, russian, nullptr,                                              \
                              &textsection::at<Texts, &Texts::family, index>},
