#include "LanguageSwitch.h"

#include "Language.h"
#include "QtLanguage.h"
#include "Settings.h"

#include <QAction>
#include <QDir>
#include <QLocale>
#include <QMenu>
#include <QWidget>

LanguageSwitch::LanguageSwitch(QMenu& menu, Settings& settings, const QString& workDir,
                               QWidget& window, Steps steps)
    : menu_(menu), settings_(settings), workDir_(workDir), window_(window),
      steps_(std::move(steps)) {}

QString LanguageSwitch::filePath() const {
    return lang::filePath(workDir_, settings_.Language);
}

void LanguageSwitch::buildLanguageMenu() {
    const QStringList files = QDir(workDir_).entryList({QStringLiteral("*.ini")}, QDir::Files,
                                                       QDir::Name | QDir::IgnoreCase);
    if (files.isEmpty())
        return;
    menu_.setEnabled(true);
    for (int i = 0; i < files.size(); ++i) {
        auto* item = new QAction(files[i], &window_);
        item->setObjectName(QStringLiteral("mnuLang%1").arg(i + 1));
        item->setData(i + 1); // the tag
        setLanguageTick(item, files[i] == settings_.Language);
        QObject::connect(item, &QAction::triggered, &window_, [this, item] { mnuLangClick(item); });
        menu_.addAction(item);
        langItems_.append(item);
    }
}

void LanguageSwitch::setLanguageTick(QAction* item, bool ticked) {
    item->setCheckable(ticked);
    item->setChecked(ticked);
}

void LanguageSwitch::mnuLangClick(QAction* item) {
    // The ticked item is the current language; it also keeps its tick when clicked again.
    if (item->text() == settings_.Language) {
        setLanguageTick(item, true);
        return;
    }
    if (steps_.closeChildren)
        steps_.closeChildren();
    settings_.Language = item->text();
    for (QAction* a : langItems_)
        setLanguageTick(a, false);
    setLanguageTick(item, true);
    LoadLanguage(filePath());
    if (steps_.switched)
        steps_.switched();
}

void LanguageSwitch::LoadLanguage(const QString& path) {
    installQtLanguage(settings_.Language);
    // The windows inside the main window take its locale, and a date picker's calendar takes
    // the picker's: the new language reaches the calendars of the views opened from now on.
    window_.setLocale(QLocale());
    if (steps_.showTexts)
        steps_.showTexts(path);
}
