#pragma once
// The facts the station documents about itself, kept once: its command-line forms and
// options, its settings keys with their defaults, the files it uses and its exit statuses.
// --help and the manual page's SYNOPSIS, OPTIONS, FILES and EXIT STATUS are made from them.
#include <QString>
#include <QStringList>
#include <vector>

namespace facts {

struct Option {
    const char* name;  // "--device"
    const char* value; // "PATH", or nullptr for a switch
    const char* text;  // what it does, one paragraph
};

struct SettingKey {
    const char* section; // "Data"
    const char* key;
    QString byDefault; // empty: empty
    const char* text;
};

struct File {
    const char* path;
    const char* text;
};

// The command-line forms, without the program's name, one line each.
const std::vector<const char*>& forms();
const std::vector<Option>& options();
const std::vector<SettingKey>& settingKeys();
const std::vector<File>& files();

// --help: the forms, the options, the settings file and the exit statuses; with a working
// folder, the folder that would be used is named at the end.
QString helpText(const QString& workDir = QString());

// The manual page's sections in roff, bodies only (no .SH line): "SYNOPSIS", "OPTIONS",
// "FILES", "EXIT STATUS".
QString manSection(const QString& name);

} // namespace facts
