// The settings file: defaults, reading, the order keys are written in.
#include "Settings.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Reads the whole file back so a test can compare exact bytes, including the order of keys and the
// final newline.
QByteArray readAll(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}
// WriteOnly truncates the file in Qt, so each case in a loop starts from only its own text, not
// what an earlier case left.
void writeAll(const QString& path, const QByteArray& b) {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(b);
}
} // namespace

// The file and its sub folder do not exist yet. Load falls back to every default. Save must still
// succeed, so it creates the folder, then writes the keys in a fixed order with Horn last.
TEST(Settings, DefaultsWithoutFileAndWrittenInOrder) {
    QTemporaryDir dir;
    // Nothing creates sub/ here; only save can make it.
    const QString path = dir.filePath("sub/korvel.ini");
    const Settings s = Settings::load(path);
    EXPECT_EQ(s.ComPort, 1);
    EXPECT_EQ(s.MaxArhDay, 45);
    EXPECT_EQ(s.ComSpeed, 115200);
    // The empty default is written as "Language=" with nothing after the sign.
    EXPECT_TRUE(s.Language.isEmpty());
    ASSERT_TRUE(s.save(path));
    EXPECT_EQ(readAll(path),
              QByteArray("[Data]\nComPort=1\nMaxArhDay=45\nComSpeed=115200\nLanguage=\nHorn=1\n"));
}

// Only the exact value 0 switches the horn off. A missing key, 1, 7 and a word such as off all
// give 1.
TEST(Settings, TheHornIsOnUnlessSwitchedOff) {
    QTemporaryDir dir;
    const QString path = dir.filePath("korvel.ini");
    const std::pair<QByteArray, int> cases[] = {
        {"[Data]\nComPort=1\n", 1}, {"[Data]\nHorn=0\n", 0},   {"[Data]\nHorn=1\n", 1},
        {"[Data]\nHorn=7\n", 1},    {"[Data]\nHorn=off\n", 1},
    };
    for (const auto& [file, horn] : cases) {
        writeAll(path, file);
        EXPECT_EQ(Settings::load(path).Horn, horn) << file.constData();
    }
    // A default Settings saved with Horn set to 0 must load back as 0, so save writes the key and
    // does not skip it.
    Settings s;
    s.Horn = 0;
    ASSERT_TRUE(s.save(path));
    EXPECT_EQ(Settings::load(path).Horn, 0);
}

// Scale takes a number from 1 to 4 inclusive with a dot as decimal point, or auto in any letter
// case, giving kAutoScale. Everything else falls back to 1.0, including 0.5, 4.5, 0, a comma
// decimal, a word, an empty value and nan.
TEST(Settings, TheScaleIsANumberFromOneToFourOrAuto) {
    QTemporaryDir dir;
    const QString path = dir.filePath("korvel.ini");
    const std::pair<QByteArray, double> cases[] = {
        {"[Data]\nComPort=1\n", 1.0},
        {"[Data]\nScale=1\n", 1.0},
        {"[Data]\nScale=1.4\n", 1.4},
        {"[Data]\nScale=2\n", 2.0},
        {"[Data]\nScale=4\n", 4.0},
        {"[Data]\nScale=auto\n", Settings::kAutoScale},
        {"[Data]\nScale=AUTO\n", Settings::kAutoScale},
        {"[Data]\nScale=0.5\n", 1.0},
        {"[Data]\nScale=4.5\n", 1.0},
        {"[Data]\nScale=0\n", 1.0},
        {"[Data]\nScale=1,5\n", 1.0},
        {"[Data]\nScale=big\n", 1.0},
        {"[Data]\nScale=\n", 1.0},
        {"[Data]\nScale=nan\n", 1.0},
    };
    for (const auto& [file, scale] : cases) {
        writeAll(path, file);
        EXPECT_EQ(Settings::load(path).Scale, scale) << file.constData();
    }
    // Set by hand and kept: the station writes its own keys around it, never the scale.
    writeAll(path, "[Data]\nScale=auto\nHorn=1\n");
    // Changing Horn and saving must leave the hand-written Scale=auto line in place, so save
    // rewrites only the keys it owns.
    Settings s = Settings::load(path);
    s.Horn = 0;
    ASSERT_TRUE(s.save(path));
    EXPECT_EQ(Settings::load(path).Scale, Settings::kAutoScale);
    EXPECT_TRUE(readAll(path).contains("Scale=auto"));
}

// Each key falls back on its own. Section and key names match regardless of case. A value that is
// not a whole number keeps that key's default while the others are still read. Language is kept
// only as a bare file name.
TEST(Settings, ReadsValuesAndFallsBackPerKey) {
    QTemporaryDir dir;
    const QString path = dir.filePath("korvel.ini");
    struct Case {
        QByteArray file;
        int port, days, speed;
        const char* language;
    } cases[] = {
        {"[Data]\nComPort=3\nMaxArhDay=10\nComSpeed=57600\nLanguage=english.ini\n", 3, 10, 57600,
         "english.ini"},
        {"[data]\ncomspeed=9600\n", 1, 45, 9600, ""},
        {"[Data]\nComPort=two\nMaxArhDay=\nComSpeed=12x\n", 1, 45, 115200, ""},
        {"[Data]\nComPort=7\n", 7, 45, 115200, ""}, // used unchanged to open the port
        // a language setting that is not a bare file name is ignored
        {"[Data]\nLanguage=../etc/passwd\n", 1, 45, 115200, ""},
        {"[Data]\nLanguage=/tmp/x.ini\n", 1, 45, 115200, ""},
        {"[Data]\nLanguage=sub\\x.ini\n", 1, 45, 115200, ""},
        {"[Data]\nLanguage=deutsch.ini\n", 1, 45, 115200, "deutsch.ini"},
        // dots inside a bare name are part of it; only "." and ".." themselves name folders
        {"[Data]\nLanguage=plant..v2.ini\n", 1, 45, 115200, "plant..v2.ini"},
        {"[Data]\nLanguage=..ini\n", 1, 45, 115200, "..ini"},
        {"[Data]\nLanguage=..\n", 1, 45, 115200, ""},
        {"[Data]\nLanguage=.\n", 1, 45, 115200, ""},
        {"[Data]\nLanguage=sub/..\n", 1, 45, 115200, ""},
    };
    // One file path is overwritten for each case, so every load sees only that case's text.
    for (const Case& c : cases) {
        writeAll(path, c.file);
        const Settings s = Settings::load(path);
        EXPECT_EQ(s.ComPort, c.port) << c.file.constData();
        EXPECT_EQ(s.MaxArhDay, c.days) << c.file.constData();
        EXPECT_EQ(s.ComSpeed, c.speed) << c.file.constData();
        EXPECT_EQ(s.Language.toStdString(), c.language) << c.file.constData();
    }
}

// Save rewrites keys already in the file where they stand, here Language before ComPort. It then
// appends the missing keys in the default order, ending with Horn.
TEST(Settings, SaveKeepsOrderOfAnExistingFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("korvel.ini");
    writeAll(path, "[Data]\nLanguage=old.ini\nComPort=2\n");
    Settings s;
    s.ComPort = 4;
    s.MaxArhDay = 100;
    s.ComSpeed = 9600;
    s.Language = "english.ini";
    ASSERT_TRUE(s.save(path));
    EXPECT_EQ(readAll(path), QByteArray("[Data]\nLanguage=english.ini\nComPort=4\n"
                                        "MaxArhDay=100\nComSpeed=9600\nHorn=1\n"));
    // Loading the rewritten file gives back every value that was set, so writing in the file's
    // order does not lose any key.
    const Settings back = Settings::load(path);
    EXPECT_EQ(back.ComPort, 4);
    EXPECT_EQ(back.MaxArhDay, 100);
    EXPECT_EQ(back.ComSpeed, 9600);
    EXPECT_EQ(back.Language, QString("english.ini"));
}

// Device names the serial device in place of ComPort (a /dev/serial/by-id/ name survives
// re-plugging). It is read and written back like the other keys, after Horn; an empty one is
// not written, so a file without it stays as it was.
TEST(Settings, TheDeviceIsReadAndWrittenBackAfterTheHorn) {
    QTemporaryDir dir;
    const QString path = dir.filePath("korvel.ini");
    const QString byId = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K-if00-port0";
    // Spaces around the key and after the value are trimmed, as the by-id case shows. An empty
    // value reads as empty, the same as no key.
    const std::pair<QByteArray, QString> cases[] = {
        {"[Data]\nComPort=2\n", ""},
        {"[Data]\nDevice=\n", ""},
        {"[Data]\nDevice=/dev/ttyUSB0\n", "/dev/ttyUSB0"},
        {"[Data]\nDevice = " + byId.toUtf8() + "  \n", byId},
    };
    for (const auto& [file, device] : cases) {
        writeAll(path, file);
        EXPECT_EQ(Settings::load(path).Device, device) << file.constData();
    }

    // From a file holding only ComPort, save writes the other default keys after it and puts the
    // non-empty Device last.
    writeAll(path, "[Data]\nComPort=2\n");
    Settings s = Settings::load(path);
    s.Device = byId;
    ASSERT_TRUE(s.save(path));
    EXPECT_EQ(readAll(path), "[Data]\nComPort=2\nMaxArhDay=45\nComSpeed=115200\nLanguage=\n"
                             "Horn=1\nDevice=" +
                                 byId.toUtf8() + "\n");
    EXPECT_EQ(Settings::load(path).Device, byId);

    // Without a device, a file written by the station stays the same, byte for byte.
    for (const QByteArray& file :
         {QByteArray("[Data]\nComPort=1\nMaxArhDay=45\nComSpeed=115200\nLanguage=\nHorn=1\n"),
          QByteArray("[Data]\nComPort=1\nMaxArhDay=45\nComSpeed=115200\nLanguage=\nHorn=1\n"
                     "Device=\n")}) {
        // Both an absent Device and an empty "Device=" line survive a load and save unchanged. An
        // empty Device already in the file is kept, not removed.
        writeAll(path, file);
        ASSERT_TRUE(Settings::load(path).save(path));
        EXPECT_EQ(readAll(path), file);
    }
}

// rateIndex gives a baud rate's position in the table of supported rates: 110 is 0, 57600 is 11,
// 256000 is 14. A rate not in the table gives -1.
TEST(Settings, RateIndex) {
    EXPECT_EQ(Settings::rateIndex(57600), 11);
    EXPECT_EQ(Settings::rateIndex(110), 0);
    EXPECT_EQ(Settings::rateIndex(256000), 14);
    EXPECT_EQ(Settings::rateIndex(12345), -1);
}
