#pragma once
// Language files: one section per window, each text read with its Russian default (the
// sections' lists of texts and their reading: TextSection.h).
#include <QString>

namespace lang {
// Path of the language file: working directory, separator, the Language setting. An empty
// setting names no file, so every text keeps its default.
QString filePath(const QString& workDir, const QString& language);
// The line-break convention of multi-line texts: every "|" becomes a line break.
QString multiLine(QString text);
} // namespace lang
