// Every window and dialog of the station, with the built-in Russian texts and with the English
// language file: no label, button, group title, header section, list item or value field shows
// less than its whole text.
#include "TestPaths.h"
#include "TextFit.h"

#include "ActiveAlarmsUnit.h"
#include "AlarmStates.h"
#include "AttentionUnit.h"
#include "ChargeFlow.h"
#include "ComLink.h"
#include "Fonts.h"
#include "HistoryUnit.h"
#include "JurnalUnit.h"
#include "MainTexts.h"
#include "MainUnitKorvel.h"
#include "MnemoUnit.h"
#include "OptUnit.h"
#include "PreviewUnit.h"
#include "PrivateProfile.h"
#include "ProcessImage.h"
#include "ProtocolUnit.h"
#include "QuietStation.h"
#include "RapDlgUnit.h"
#include "Settings.h"
#include "SmallForms.h"
#include "Station.h"
#include "TableUnit.h"

#include <QFile>
#include <QMdiArea>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

namespace {
// Extreme values in every field of the mimic: the longest texts its fields can show.
void fillImage(ProcessImage& image) {
    // The raw buffer handed to ProcessImage::update; bytes not set below keep whatever ImageData
    // holds once constructed.
    ImageData d;
    // Writes a 16-bit value low byte first: 65535 puts 0xFF at both k and k + 1, while 0x8000 puts
    // 0x00 at k and 0x80 at k + 1.
    auto word = [&d](int k, int v) {
        d.b[k] = std::uint8_t(v & 0xFF);
        d.b[k + 1] = std::uint8_t((v >> 8) & 0xFF);
    };
    // Each offset here starts a word set to 65535, the largest 16-bit unsigned value, so an
    // unsigned field shows its most digits.
    for (int k : {2, 5, 32, 35, 38, 41, 9, 11, 45, 47, 49, 51})
        word(k, 65535);
    for (int k : {15, 17, 55, 57, 59, 61})
        word(k, 0x8000); // -32768
    // Single-byte fields get 255, their largest value.
    for (int k : {13, 14, 28, 53, 54, 79, 86, 87})
        d.b[k] = 255;
    for (int k : {26, 77, 85, 27, 78})
        d.b[k] = 3; // АВТО, the longest mode text in both languages
    // All eight bits set in these two bytes.
    d.b[30] = 0xFF;
    d.b[80] = 0xFF;
    // Copied in once here; every form that the rows below build from image_ reads these same
    // values.
    image.update(d.b.data());
}
} // namespace

// Each data row builds one window in one language inside windows(), measures it, and destroys it
// at the end of its branch. The directory, the image, the station and the alarm states live for
// the whole run and are shared by all rows.
class TestWindowTexts : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    // Path of the temporary directory. korvel.ini and the copied english.ini are written here, and
    // forms get this path as their work directory.
    QString work_;
    ProcessImage image_;
    QuietStation station_;
    AlarmStates alarms_;
    // Running total of clipped texts over all rows, printed by cleanupTestCase. A single run
    // therefore shows the whole count, even though each row fails on its own.
    int before_ = 0;

    // An empty language stands for the built-in Russian texts and gives an empty path. Any other
    // name is taken as a file inside work_.
    QString langPath(const QString& language) const {
        return language.isEmpty() ? QString() : work_ + QLatin1Char('/') + language;
    }
    // Saves the language into korvel.ini in work_. The main and settings forms read that file, so
    // they show the same texts as the forms that get their path from langPath.
    void useLanguage(const QString& language) {
        Settings s;
        s.Language = language;
        QVERIFY(s.save(work_ + QStringLiteral("/korvel.ini")));
    }

    // Shows the window at the size given (or its own), lets its layouts settle and lists
    // what is clipped.
    static QStringList clipped(QWidget* w, QSize size = {}, const QWidget* skip = nullptr) {
        // A default QSize is invalid, so a window passed no size keeps its own.
        if (size.isValid())
            w->resize(size);
        w->show();
        QCoreApplication::processEvents();
        return textfit::clippedTexts(w, skip);
    }

private slots:
    // Font substitutions are installed before the font check and before any widget is built.
    void initTestCase() {
        installFontSubstitutions();
        // The layouts are made for these faces; DejaVu standing in cuts texts by design.
        QVERIFY2(designFontsPresent(), "Tahoma and MS Sans Serif of fonts-wine are missing");
        QVERIFY(dir_.isValid());
        work_ = dir_.path();
        // Copied into work_ because langPath joins the language file name to that directory.
        QVERIFY(QFile::copy(testpaths::source(QStringLiteral("lang/english.ini")),
                            work_ + QStringLiteral("/english.ini")));
        fillImage(image_);
    }

    // Two languages times thirteen windows give 26 rows, named like "russian, main 866x559" or
    // "english, alarms".
    void windows_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("window");
        const QStringList windows = {"main 866x559", "main 1280x1024", "settings",     "about",
                                     "attention",    "mimic",          "table",        "protocol",
                                     "journal",      "history",        "shift report", "preview",
                                     "alarms"};
        // The empty string is the Russian case: *language is then its terminating zero, so the row
        // is named russian and the column gets an empty QString.
        for (const char* language : {"", "english.ini"}) {
            for (const QString& window : windows) {
                const QByteArray row =
                    (QByteArray(*language ? "english" : "russian") + ", " + window.toLatin1());
                QTest::newRow(row.constData()) << QString::fromLatin1(language) << window;
            }
        }
    }

    void windows() {
        QFETCH(QString, language);
        QFETCH(QString, window);
        useLanguage(language);
        const QString lang = langPath(language);
        QStringList found;
        if (window.startsWith(QLatin1String("main"))) {
            // As the station builds it: with the alarm buttons.
            TMainFormKorvel form(station_, {work_ + QStringLiteral("/korvel.ini"), work_});
            form.setAlarms(alarms_);
            const QSize size =
                window.endsWith(QLatin1String("866x559")) ? QSize(866, 559) : QSize(1280, 1024);
            // The MDI area is the widget handed to clippedTexts to skip. The two main rows check
            // the same form at 866x559 and at 1280x1024.
            found = clipped(&form, size, form.findChild<QMdiArea*>());
            form.hide();
        } else if (window == QLatin1String("settings")) {
            Settings settings = Settings::load(work_ + QStringLiteral("/korvel.ini"));
            TOptForm form(settings, work_);
            found = clipped(&form);
        } else if (window == QLatin1String("about")) {
            TAboutBox form;
            found = clipped(&form);
        } else if (window == QLatin1String("attention")) {
            TAttentionForm form(image_, lang);
            found = clipped(&form);
        } else if (window == QLatin1String("mimic")) {
            ChargeFlow flow;
            TMnemoForm form(
                image_, flow, [] { return 0; }, lang);
            // Draws the mimic from image_ first, so its fields hold the extreme values before they
            // are measured.
            form.DrawMnemo();
            found = clipped(&form, {TMnemoForm::kDesignWidth, TMnemoForm::kDesignHeight});
        } else if (window == QLatin1String("table")) {
            ComLink link(image_);
            SetpointSend send(link, station_, image_);
            TTableForm form(send, lang);
            found = clipped(&form, {957, 586});
        } else if (window == QLatin1String("protocol")) {
            TProtocolForm form(work_, lang);
            found = clipped(&form, {1024, 690});
        } else if (window == QLatin1String("journal")) {
            TJurnalForm form(work_, lang);
            found = clipped(&form, {1024, 690});
        } else if (window == QLatin1String("history")) {
            THistoryForm form(work_, lang);
            found = clipped(&form, {1024, 690});
        } else if (window == QLatin1String("shift report")) {
            TRapDlgForm form(lang);
            found = clipped(&form);
        } else if (window == QLatin1String("alarms")) {
            TActiveAlarmsForm form(alarms_, lang, {});
            found = clipped(&form, {1024, 690});
        } else if (window == QLatin1String("preview")) {
            TPreviewForm form;
            found = clipped(&form, {1024, 690});
        }
        // Added before the comparison because QCOMPARE leaves the function on failure; this way
        // the total counts failing rows too.
        before_ += int(found.size());
        if (!found.isEmpty())
            qInfo().noquote() << found.size()
                              << "clipped:\n  " + found.join(QStringLiteral("\n  "));
        // Comparing against an empty list makes a failure print both lists, naming each clipped
        // text.
        QCOMPARE(found, QStringList());
    }

    // Runs once after all rows, whether or not they passed.
    void cleanupTestCase() { qInfo() << "clipped texts in all windows:" << before_; }
};

// Generates main, which creates the application and runs every private slot, with each data row of
// windows in turn.
QTEST_MAIN(TestWindowTexts)
#include "WindowTextsTest.moc"
