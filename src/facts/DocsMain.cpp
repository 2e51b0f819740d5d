// korvel-docs: writes what the station documents about itself from its own tables, at build
// time.
//   korvel-docs man TEMPLATE OUT   the manual page: each line `.\" facts: NAME` of TEMPLATE
//                                  replaced by section NAME (SYNOPSIS, OPTIONS, FILES,
//                                  EXIT STATUS)
//   korvel-docs synopsis           the command-line forms, one a line, as the README shows them
#include "CommandFacts.h"

#include <QFile>
#include <QTextStream>

#include <cstdio>

namespace {

int writeManPage(const QString& templatePath, const QString& outPath) {
    QFile in(templatePath);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "korvel-docs: cannot read %s\n", qPrintable(templatePath));
        return 1;
    }
    QString page;
    for (const QString& line : QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'))) {
        static const QString marker = QStringLiteral(".\\\" facts: ");
        if (line.startsWith(marker)) {
            const QString name = line.mid(marker.size());
            const QString body = facts::manSection(name);
            if (body.isEmpty()) {
                std::fprintf(stderr, "korvel-docs: no section %s\n", qPrintable(name));
                return 1;
            }
            page += body;
        } else {
            page += line + QLatin1Char('\n');
        }
    }
    page.chop(1); // the split's last empty piece added one line end too many
    QFile out(outPath);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        out.write(page.toUtf8()) != page.toUtf8().size() || !out.flush()) {
        std::fprintf(stderr, "korvel-docs: cannot write %s\n", qPrintable(outPath));
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc == 4 && QLatin1String(argv[1]) == QLatin1String("man"))
        return writeManPage(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (argc == 2 && QLatin1String(argv[1]) == QLatin1String("synopsis")) {
        QTextStream out(stdout);
        for (const char* form : facts::forms())
            out << "korvel " << form << '\n';
        return 0;
    }
    std::fprintf(stderr, "usage: korvel-docs man TEMPLATE OUT | korvel-docs synopsis\n");
    return 2;
}
