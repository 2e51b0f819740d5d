#pragma once
// Qt's own texts in the language of the station's language file: the translation of its
// standard buttons, file and print dialogs (Debian's Qt translations) and the locale that
// names the months and days of the date pickers' calendars and the file dialog's dates.
// Russian for the built-in texts, otherwise the language the file is named after
// ("english.ini" English, "ukrainian.ini" Ukrainian; the English or the native name of the
// language). A file named after no language gets Qt's own English texts.
#include <QLocale>
#include <QString>

// The language of a language file's name; an empty name stands for the built-in texts.
QLocale::Language languageOfFile(const QString& fileName);
// Replaces the translation of Qt's texts and the default locale by those for that language
// file. Windows made afterwards speak it; the views are closed and made anew on a switch.
void installQtLanguage(const QString& fileName);
