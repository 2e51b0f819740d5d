// The language menu alone: the items the working folder's language files make, and the order
// of a switch (the child windows closed under the old language, Qt's language and the
// window's locale set before the window's texts are read, the rest after).
#include "LanguageSwitch.h"
#include "Settings.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
// Creates the file empty; a failed open is recorded as a test failure, but QVERIFY returns only
// from this helper, so the calling case goes on.
void touch(const QString& path) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
}
} // namespace

class TestLanguageSwitch : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> folder_; // a fresh working folder for each case
    // Parent of every menu, so the language items must end up owned by it; its locale is read in
    // each texts step.
    QWidget window_;
    QMenu* menu_ = nullptr;
    Settings settings_;
    QStringList steps_;

    // Builds the three callbacks a switch calls, in the order close, read texts, follow up. Each
    // appends one line to steps_, so a case proves the order by comparing the list.
    LanguageSwitch::Steps recorded() {
        return {[this] { steps_ << "close under " + settings_.Language; },
                [this](const QString& path) {
                    // Both languages are read when the texts are read, so "Qt Russian, window
                    // Russian" shows that Qt's default locale and the window's locale were set
                    // before this step ran.
                    steps_ << QStringLiteral("texts %1, Qt %2, window %3")
                                  .arg(QFileInfo(path).fileName(),
                                       QLocale::languageToString(QLocale().language()),
                                       QLocale::languageToString(window_.locale().language()));
                },
                [this] { steps_ << "switched"; }};
    }

private slots:
    // Runs before each case, so every case starts with its own folder, a new menu, default
    // settings and an empty record.
    void init() {
        folder_ = std::make_unique<QTemporaryDir>();
        menu_ = new QMenu(&window_);
        settings_ = Settings();
        steps_.clear();
    }
    // window_ lives across all cases, so each case's menu is deleted here rather than left to pile
    // up under it.
    void cleanup() { delete menu_; }

    void itemsAreTheFolderFilesByNameTheSettingsOneTicked() {
        for (const char* name : {"russian.ini", "English.ini", "notes.txt", "deutsch.ini"})
            touch(folder_->filePath(QString::fromLatin1(name)));
        settings_.Language = QStringLiteral("english.ini"); // no such file: names are exact
        LanguageSwitch language(*menu_, settings_, folder_->path(), window_, recorded());
        // Disabled first, so the check below shows that building the menu enables it.
        menu_->setEnabled(false);
        language.buildLanguageMenu();
        QVERIFY(menu_->isEnabled());
        const QList<QAction*> items = menu_->actions();
        QStringList names;
        for (QAction* item : items) {
            names << QStringLiteral("%1 %2 %3 %4")
                         .arg(item->objectName(), item->text(), item->data().toString())
                         .arg(item->isChecked());
            // An item is checkable only while it is ticked, so unticked items show no empty box.
            QCOMPARE(item->isCheckable(), item->isChecked());
            QCOMPARE(item->parent(), &window_);
        }
        // Only .ini files, sorted d, E, r, numbered from 1 in both object name and data. Nothing
        // is ticked because the settings name differs in case from English.ini.
        QCOMPARE(names, QStringList({"mnuLang1 deutsch.ini 1 0", "mnuLang2 English.ini 2 0",
                                     "mnuLang3 russian.ini 3 0"}));
        QVERIFY(steps_.isEmpty());

        // Without a language file the menu stays as it was, disabled and empty.
        QTemporaryDir empty;
        QMenu bare(&window_);
        // With no .ini file in the folder, building must leave the menu disabled and empty.
        bare.setEnabled(false);
        LanguageSwitch none(bare, settings_, empty.path(), window_, recorded());
        none.buildLanguageMenu();
        QVERIFY(!bare.isEnabled());
        QVERIFY(bare.actions().isEmpty());
    }

    void aSwitchClosesLoadsAndFollowsUpInThatOrder() {
        for (const char* name : {"english.ini", "russian.ini"})
            touch(folder_->filePath(QString::fromLatin1(name)));
        settings_.Language = QStringLiteral("english.ini");
        LanguageSwitch language(*menu_, settings_, folder_->path(), window_, recorded());
        language.buildLanguageMenu();
        QCOMPARE(language.filePath(), folder_->filePath("english.ini"));
        // Loading directly runs only the texts step, with no close and no follow-up.
        language.LoadLanguage(language.filePath());
        QCOMPARE(steps_, QStringList({"texts english.ini, Qt English, window English"}));
        steps_.clear();

        const QList<QAction*> items = menu_->actions();
        QCOMPARE(items.size(), 2);
        // The ticked item changes nothing and keeps its tick.
        items[0]->trigger();
        QVERIFY(steps_.isEmpty());
        QVERIFY(items[0]->isChecked());

        // A different item runs all three steps. The close step still sees the old name, so
        // settings_.Language changes only after it.
        items[1]->trigger();
        QCOMPARE(steps_,
                 QStringList({"close under english.ini",
                              "texts russian.ini, Qt Russian, window Russian", "switched"}));
        QCOMPARE(settings_.Language, QStringLiteral("russian.ini"));
        QCOMPARE(language.filePath(), folder_->filePath("russian.ini"));
        // The old item loses its tick and its checkability together.
        QVERIFY(!items[0]->isChecked() && !items[0]->isCheckable());
        QVERIFY(items[1]->isChecked() && items[1]->isCheckable());

        steps_.clear();
        // Calling the slot directly takes the same path as triggering the item.
        language.mnuLangClick(items[0]);
        QCOMPARE(steps_,
                 QStringList({"close under russian.ini",
                              "texts english.ini, Qt English, window English", "switched"}));
    }
};

QTEST_MAIN(TestLanguageSwitch)
#include "LanguageSwitchTest.moc"
