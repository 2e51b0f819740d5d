/*
 * Keeps the facts the station documents about itself in static tables and renders them two ways:
 * helpText lays them out as plain text wrapped to 79 columns for --help, and manSection writes the
 * roff body of one named manual section. Both walk the same tables in the same order, so an edit
 * to a form, option, setting key or file shows in both outputs. Setting defaults come from
 * constants of Settings and mqtt::Config, and exit statuses come from exitstatus::kTable.
 */
#include "CommandFacts.h"

#include "ExitStatus.h"
#include "MqttConfig.h"
#include "Settings.h"

#include <QRegularExpression>

namespace facts {

// A function-local static: built on the first call and kept for the life of the program, so
// callers may hold on to the reference.
const std::vector<const char*>& forms() {
    static const std::vector<const char*> list = {
        "[--device PATH] [--workdir DIR] [--mqtt URL] [--scale N|auto]",
        "--export protocol|journal|shift|history --date YYYY-MM-DD [--shift 1|2|3] "
        "[--doser N] --pdf FILE|FOLDER [--workdir DIR]",
        "--export protocol|journal|shift|history --last [--doser N] --pdf FILE|FOLDER "
        "[--workdir DIR]",
        "--help | --version",
    };
    return list;
}

const std::vector<Option>& options() {
    // The order here is the order of both --help and the manual's OPTIONS.
    static const std::vector<Option> list = {
        {"--device", "PATH",
         "The serial device of the plant controller (a USB adapter, a null-modem line, the "
         "simulator's pseudo-terminal), in place of Device of the settings or /dev/ttyS<n-1> "
         "for their port number n."},
        {"--workdir", "DIR",
         "The working folder: the language files and the daily tables (default "
         "~/korvel-station). A leading ~/ stands for the home folder. A folder that does not "
         "exist is created and given the sample language file english.ini."},
        {"--mqtt", "URL",
         "Publish the plant to this MQTT broker, mqtt://host[:port] or mqtts://host[:port], "
         "in place of Url of [Mqtt] in the settings."},
        {"--scale", "N|auto",
         "Draw the whole station N times as large (a number from 1 to 4, such as 1.5), in "
         "place of Scale of the settings. auto takes the largest tenth at which the main "
         "window with the whole mimic fits the screen: 1 on 1024x768, 1.3 on 1920x1080, 2.6 "
         "on 3840x2160."},
        {"--export", "KIND",
         "Build a report of the working folder's tables as PDF without a window and exit: "
         "protocol (the dosing protocol of a day), journal (the work journal), shift (the "
         "shift report, with --shift or --last) or history (the weight chart of one doser, "
         "with --doser). Needs no display."},
        {"--date", "YYYY-MM-DD", "The day of the report."},
        {"--shift", "1|2|3",
         "The shift of a shift report: shift 1 of a date runs from 22:00 of the day before to "
         "06:00, shift 2 from 06:00 to 14:00, shift 3 from 14:00 to 22:00."},
        {"--last", nullptr,
         "In place of --date and --shift: the shift that ended most recently, its date and "
         "number worked out from the clock (at 06:05 shift 1 of that date, at 00:05 shift 3 "
         "of the day before); for the other kinds the last whole day, yesterday."},
        {"--doser", "N", "The doser (1 to 6) of a history chart."},
        {"--pdf", "FILE|FOLDER",
         "Where the PDF is written; the path written is printed. A folder (one that exists, "
         "or a path ending in /, created when missing) receives <kind>_<YYYY-MM-DD>.pdf, or "
         "<kind>_<YYYY-MM-DD>_<N>.pdf with the shift or the doser; a file is never "
         "overwritten: -2, -3 ... go before .pdf instead."},
        {"--help", nullptr, "Print this usage, with the working folder that would be used."},
        {"--version", nullptr, "Print the version."},
    };
    return list;
}

const std::vector<SettingKey>& settingKeys() {
    // Defaults come from the constants of Settings and mqtt::Config where those exist; Horn and
    // Scale are written out as text here.
    static const std::vector<SettingKey> list = {
        {"Data", "ComPort", QString::number(Settings::kDefaultComPort),
         "The serial port number n: the line is /dev/ttyS<n-1> unless Device is set."},
        {"Data", "MaxArhDay", QString::number(Settings::kDefaultMaxArhDay),
         "Days of tables kept per kind; older ones are deleted."},
        {"Data", "ComSpeed", QString::number(Settings::kDefaultComSpeed),
         "The line speed in bit/s."},
        {"Data", "Language", QString(),
         "The language file of the working folder; empty: the built-in Russian texts."},
        {"Data", "Horn", QStringLiteral("1"), "1: the alarm horn sounds; 0: it stays silent."},
        {"Data", "Device", QString(),
         "A serial device opened in place of the one ComPort names, such as "
         "/dev/serial/by-id/usb-..., which stays the same when the adapter is plugged in "
         "again; --device comes before it. The settings dialog shows it above the port list; "
         "set by hand, and not written when empty."},
        {"Data", "Scale", QStringLiteral("1"),
         "The factor the station is drawn at, 1 to 4, or auto, as --scale. Set by hand, never "
         "written."},
        {"Mqtt", "Url", QString(),
         "The broker, mqtt://host[:port] (1883) or mqtts://host[:port] (8883); empty: "
         "publishing is off. Set by hand, never written, as every key of [Mqtt]."},
        {"Mqtt", "Topic", QString::fromLatin1(mqtt::Config::kDefaultTopic),
         "The prefix of every topic: no blank, ;, +, # or control character, no leading or "
         "trailing /."},
        {"Mqtt", "User", QString(), "The broker account; empty: none."},
        {"Mqtt", "Password", QString(),
         "The account's password; only in a settings file its owner alone can read (chmod "
         "600), or publishing stays off."},
        {"Mqtt", "CaFile", QString(),
         "For mqtts://: the certificate of the plant's CA; empty: the system's certificates."},
    };
    return list;
}

const std::vector<File>& files() {
    // The first entry must stay the settings file: manSection hangs the list of setting keys under
    // whichever entry comes first, and this text ends with a colon that leads into that list.
    static const std::vector<File> list = {
        {"~/.config/korvel.ini",
         "The settings, read at start; the keys of [Data] but Scale are written when the "
         "station closes (Device only when set). Its folder follows XDG_CONFIG_HOME. Keys, "
         "each with its default:"},
        {"WORKDIR/*.ini", "Language files (Windows-1251), chosen in the menu."},
        {"WORKDIR/doz_YYYY_MM_DD.dbf, WORKDIR/jur_YYYY_MM_DD.dbf, WORKDIR/arh_YYYY_MM_DD.dbf",
         "The daily tables: every completed dose, every event, a snapshot of the doser weights "
         "after every good answer. A file under a day table's name that is not that kind's "
         "table is renamed NAME.damaged and a fresh table started."},
        {"WORKDIR/.korvel.lock",
         "Held while a station runs in the folder; anything but a regular file under its name "
         "is renamed .korvel.lock.damaged."},
        {"~/.local/state/korvel/unwritten-*.txt",
         "Records that could not be written before the station closed; the next start writes "
         "them into their days' tables beside polling. Lines that are not records go to "
         "unwritten-*.rejected beside it. Its folder follows XDG_STATE_HOME."},
        {"/usr/share/korvel/lang/english.ini", "The sample English language file."},
        {"/usr/lib/systemd/user/korvel.service",
         "The station as a service of the control-room account's graphical session (systemctl "
         "--user enable korvel.service): started with --workdir ~/korvel-station --scale "
         "auto, restarted when it fails or hangs."},
    };
    return list;
}

namespace {

// Output lines are at most kWidth columns wide, and descriptions start at column kIndent.
constexpr int kWidth = 79;
constexpr int kIndent = 18;

// Words of `text` on lines of kWidth, the first after `first` (padded to the indent), the
// others indented.
QString wrapped(const QString& first, const QString& text, int indent = kIndent) {
    // The head is padded to indent - 1 and followed by a space, so the text starts at column
    // indent; a longer head gets a line of its own. Example: "  [Data] ComPort" is 16 characters
    // and shares its line, while "  [Data] MaxArhDay" is 18 and stands alone.
    QString out = first.leftJustified(indent - 1) + QLatin1Char(' ');
    if (first.size() > indent - 1)
        out = first + QLatin1Char('\n') + QString(indent, QLatin1Char(' '));
    int column = indent;
    bool lineStart = true;
    // The text is split on single spaces with empty parts skipped, so runs of blanks collapse to
    // one.
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // A word moves to a new line when it would pass kWidth, but never at the start of a line,
        // so a word longer than the width gets a line of its own. Example: at column 75 a
        // four-letter word would reach 80, so it wraps.
        if (!lineStart && column + 1 + word.size() > kWidth) {
            out += QLatin1Char('\n') + QString(indent, QLatin1Char(' '));
            column = indent;
            lineStart = true;
        }
        if (!lineStart) {
            out += QLatin1Char(' ');
            ++column;
        }
        out += word;
        column += word.size();
        lineStart = false;
    }
    // Every entry ends with a line break, so entries can be appended one after another.
    return out + QLatin1Char('\n');
}

QString optionHead(const Option& o) {
    // A switch (value nullptr) is shown by its name alone.
    return o.value ? QStringLiteral("%1 %2").arg(QLatin1String(o.name), QLatin1String(o.value))
                   : QString::fromLatin1(o.name);
}

QString defaultText(const SettingKey& k) {
    // An empty default is printed as the word empty, in --help and in the manual alike.
    return k.byDefault.isEmpty() ? QStringLiteral("empty") : k.byDefault;
}

// Text as roff reads it: hyphens as minus signs (options are typed), backslashes escaped, a
// line never starting with a control character.
QString roff(const QString& text) {
    QString out = text;
    // Backslashes are escaped before hyphens; otherwise the backslash added in each \- would be
    // escaped again.
    out.replace(QLatin1Char('\\'), QLatin1String("\\e"));
    out.replace(QLatin1Char('-'), QLatin1String("\\-"));
    // A leading . or ' would make roff read the line as a request; the zero-width \& placed in
    // front prevents it.
    if (out.startsWith(QLatin1Char('.')) || out.startsWith(QLatin1Char('\'')))
        out.prepend(QLatin1String("\\&"));
    return out;
}

} // namespace

QString helpText(const QString& workDir) {
    QString text;
    bool first = true;
    for (const char* form : forms()) {
        // "Usage: korvel" and its blank counterpart are both 13 characters, so with indent 14
        // every form and its wrapped lines start in the same column.
        text += wrapped(QLatin1String(first ? "Usage: korvel" : "       korvel"),
                        QString::fromLatin1(form), 14);
        first = false;
    }
    text += QStringLiteral("\nThe operator station of the charging plant of two blast "
                           "furnaces.\n\n");
    for (const Option& o : options())
        text += wrapped(QStringLiteral("  ") + optionHead(o), QString::fromUtf8(o.text));
    text += QStringLiteral("\nSettings: $XDG_CONFIG_HOME/korvel.ini (default "
                           "~/.config/korvel.ini):\n");
    for (const SettingKey& k : settingKeys())
        text += wrapped(
            QStringLiteral("  [%1] %2").arg(QLatin1String(k.section), QLatin1String(k.key)),
            QStringLiteral("(%1) ").arg(defaultText(k)) + QString::fromUtf8(k.text), kIndent);
    text += QStringLiteral("\nExit status:\n");
    for (const exitstatus::Entry& e : exitstatus::kTable)
        text += wrapped(QStringLiteral("  %1").arg(int(e.code)), QString::fromUtf8(e.meaning), 6);
    // The working folder is named only when one is given.
    if (!workDir.isEmpty())
        text += QStringLiteral("\nWorking folder: %1\n").arg(workDir);
    return text;
}

QString manSection(const QString& name) {
    QString out;
    if (name == QLatin1String("SYNOPSIS")) {
        // Each form a hanging paragraph of its own, not justified.
        out += QStringLiteral(".ad l\n");
        for (const char* form : forms())
            out += QStringLiteral(".SY korvel\n%1\n.YS\n").arg(roff(QString::fromLatin1(form)));
        out += QStringLiteral(".ad\n");
    } else if (name == QLatin1String("OPTIONS")) {
        for (const Option& o : options()) {
            // With .BI the name is bold and the value italic; the quotes keep the space before the
            // value inside the italic argument, so the two print apart.
            out += o.value ? QStringLiteral(".TP\n.BI %1 \" %2\"\n")
                                 .arg(roff(QString::fromLatin1(o.name)),
                                      roff(QString::fromLatin1(o.value)))
                           : QStringLiteral(".TP\n.B %1\n").arg(roff(QString::fromLatin1(o.name)));
            // The description follows the tag line as the body of the paragraph.
            out += roff(QString::fromUtf8(o.text)) + QLatin1Char('\n');
        }
    } else if (name == QLatin1String("FILES")) {
        // This is true only for the first entry of files(), the settings file.
        bool keys = true;
        for (const File& f : files()) {
            // Each file is a tagged paragraph: its path in italics, then its description.
            out += QStringLiteral(".TP\n.I %1\n%2\n")
                       .arg(roff(QString::fromLatin1(f.path)), roff(QString::fromUtf8(f.text)));
            if (keys) {
                // The settings file's entry lists its keys.
                out += QStringLiteral(".RS\n");
                // Section and key names go in unescaped; the default and the text pass through
                // roff.
                for (const SettingKey& k : settingKeys())
                    out += QStringLiteral(".TP\n.B [%1] %2\n(%3) %4\n")
                               .arg(QLatin1String(k.section), QLatin1String(k.key),
                                    roff(defaultText(k)), roff(QString::fromUtf8(k.text)));
                out += QStringLiteral(".RE\n");
                keys = false;
            }
        }
    } else if (name == QLatin1String("EXIT STATUS")) {
        // The code fills %1 first, which leaves %2 as the lowest marker for the escaped meaning.
        for (const exitstatus::Entry& e : exitstatus::kTable)
            out += QStringLiteral(".TP\n.B %1\n%2\n")
                       .arg(int(e.code))
                       .arg(roff(QString::fromUtf8(e.meaning)));
    }
    // An unknown name gives an empty string, which writeManPage in korvel-docs reports as a
    // missing section.
    return out;
}

} // namespace facts
