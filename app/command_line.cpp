// SPDX-License-Identifier: GPL-3.0-or-later
#include "command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

std::optional<std::string> CommandLineAnswer(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Вельдарин: the planar flight of a spacecraft around the Earth under continuous low thrust,\n"
        "in one window. Any other argument is ignored."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version and exit."));
    parser.addOption(help);
    parser.addOption(version);
    // Unknown options, Qt's own among them, are not an error here.
    parser.parse(arguments);

    if (parser.isSet(help)) {
        // Without an application the usage line has no program name; this one needs no display.
        QCoreApplication named(argc, argv);
        return parser.helpText().toStdString();
    }
    if (parser.isSet(version)) return "veldarin " VELDARIN_VERSION "\n";
    return std::nullopt;
}

int PrintAnswer(const std::string& answer) {
    if (std::fputs(answer.c_str(), stdout) >= 0 && std::fflush(stdout) == 0) return 0;
    std::perror("veldarin: standard output");
    return 1;
}
