#pragma once
// The main window's language menu and the switch it makes: one item per language file of the
// working folder (*.ini, by name, case ignored), the settings' language ticked and no other.
// Choosing another closes the child windows, makes it the settings' language and loads it;
// loading sets Qt's own language and the window's locale first, then the window's texts.
#include <QList>
#include <QString>
#include <functional>

class QAction;
class QMenu;
class QWidget;
struct Settings;

class LanguageSwitch {
public:
    // What the window does around a switch.
    struct Steps {
        std::function<void()> closeChildren;                // before the language changes
        std::function<void(const QString& path)> showTexts; // the window's texts from the file
        std::function<void()> switched; // after a switch: what the old language left behind
    };
    // window: whose locale follows the language, and the parent of the menu items.
    LanguageSwitch(QMenu& menu, Settings& settings, const QString& workDir, QWidget& window,
                   Steps steps);

    // Fills the menu once; without a language file it stays disabled.
    void buildLanguageMenu();
    // A menu item chosen; the ticked one keeps its tick and changes nothing.
    void mnuLangClick(QAction* item);
    // Qt's language and the locale for the settings' language, then the texts of the file.
    void LoadLanguage(const QString& path);
    // The settings' language file in the working folder.
    QString filePath() const;

private:
    // Only the ticked item is checkable: an unticked checkable item would show an empty box.
    static void setLanguageTick(QAction* item, bool ticked);

    QMenu& menu_;
    Settings& settings_;
    QString workDir_;
    QWidget& window_;
    Steps steps_;
    QList<QAction*> langItems_;
};
