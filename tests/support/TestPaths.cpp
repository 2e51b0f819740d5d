/*
 * Hands out the source root and the built programs' paths, which the build defines as KORVEL_
 * macros; source joins a relative path with one slash.
 */
#include "TestPaths.h"

namespace testpaths {

QString sourceDir() {
    return QStringLiteral(KORVEL_SOURCE_DIR);
}

QString source(const QString& relative) {
    return sourceDir() + QLatin1Char('/') + relative;
}

const char* station() {
    return KORVEL_PATH;
}

const char* simulator() {
    return KORVEL_SIM_PATH;
}

const char* manPage() {
    return KORVEL_MAN_PATH;
}

} // namespace testpaths
