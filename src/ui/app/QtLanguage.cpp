#include "QtLanguage.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

QLocale::Language languageOfFile(const QString& fileName) {
    if (fileName.isEmpty())
        return QLocale::Russian;
    const QString name = QFileInfo(fileName).completeBaseName();
    for (int l = QLocale::AnyLanguage + 1; l <= QLocale::LastLanguage; ++l) {
        const auto language = QLocale::Language(l);
        if (name.compare(QLocale::languageToString(language), Qt::CaseInsensitive) == 0 ||
            name.compare(QLocale(language).nativeLanguageName(), Qt::CaseInsensitive) == 0)
            return language;
    }
    return QLocale::English;
}

void installQtLanguage(const QString& fileName) {
    const QLocale::Language language = languageOfFile(fileName);
    // Month and day names come from the locale, not from a translation. Numbers and dates
    // the station formats itself keep the system's forms (they ask for QLocale::system()).
    // The poll thread, running during a switch, formats only with fixed forms (the C locale
    // of QTime::toString and QDate::toString), never with the default locale.
    QLocale::setDefault(QLocale(language));

    // Qt keeps its translators and its default locale for the whole process (there is one
    // application object), so what this installs is process-wide by Qt's design, not by
    // choice. The one translator installed last is kept here so that a switch replaces it;
    // only the window thread switches.
    static QTranslator* current = nullptr;
    if (current) {
        QCoreApplication::removeTranslator(current);
        delete current;
        current = nullptr;
    }
    if (language == QLocale::English || language == QLocale::C)
        return; // Qt's texts are English already
    auto* translator = new QTranslator;
    if (translator->load(QLocale(language), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator);
        current = translator;
    } else {
        delete translator;
    }
}
