#include "app/CommandLine.h"

#include "KelvuraConfig.h"

#include <QCommandLineParser>
#include <QFileInfo>

#include <variant>
#include <vector>

namespace {

struct OptionRow
{
    QStringList names;
    QString help;
    QString valueName;                                                   // empty for a switch
    std::variant<QString LaunchOptions::*, bool LaunchOptions::*> field; // where it goes
};

// Every option of the application.
const std::vector<OptionRow> &optionTable()
{
    static const std::vector<OptionRow> table = {
        {{QStringLiteral("screenshot-tour")},
         QStringLiteral("write a picture of each main screen into DIR (offscreen, in a fresh home) and quit"),
         QStringLiteral("DIR"),
         &LaunchOptions::screenshotTourDir},
        {{QStringLiteral("camera-frames")},
         QStringLiteral("play one picture or a folder of pictures (name order, looped) as the camera; "
                        "KELVURA_CAMERA_FRAMES does the same"),
         QStringLiteral("PATH"),
         &LaunchOptions::cameraFrames},
        {{QStringLiteral("startup-probe")},
         QStringLiteral("print \"first-frame\" once the first screen (the intro on a first start, else the tab "
                        "bar) has painted, then which screen it was and the memory in use, and quit"),
         QString(),
         &LaunchOptions::startupProbe},
    };
    return table;
}

QString programName(const QStringList &arguments)
{
    const QString name = arguments.isEmpty() ? QString() : QFileInfo(arguments.first()).fileName();
    return name.isEmpty() ? QStringLiteral("kelvura") : name;
}

} // namespace

QStringList CommandLine::argumentsOf(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

CommandLine::Result CommandLine::parse(const QStringList &arguments)
{
    const QString program = programName(arguments);
    const QString usage = QStringLiteral("Usage: %1 [options]\n").arg(program);

    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("Kelvura reads a home urine test card with the camera. Without options it opens its window."));
    // Our own help and version switches: Qt's would need the application object,
    // and its --help-all the window system.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("show this list of options and quit"));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("print the version and quit"));
    parser.addOption(help);
    parser.addOption(version);
    std::vector<QCommandLineOption> declared;
    for (const OptionRow &row : optionTable()) {
        declared.emplace_back(row.names, row.help, row.valueName);
        parser.addOption(declared.back());
    }

    Result result;
    auto mistake = [&](const QString &what) {
        result.exitCode = 2;
        result.err = QStringLiteral("%1: %2\n%3Try '%1 --help' for the options.\n").arg(program, what, usage);
        return result;
    };
    if (!parser.parse(arguments))
        return mistake(parser.errorText());
    if (parser.isSet(help)) {
        result.exitCode = 0;
        QString text = parser.helpText();
        // The parser names the program only when an application object exists.
        text.replace(QStringLiteral("<executable_name>"), program);
        result.out = text;
        return result;
    }
    if (parser.isSet(version)) {
        result.exitCode = 0;
        result.out = QStringLiteral("%1 %2\n").arg(program, QStringLiteral(KELVURA_VERSION));
        return result;
    }
    if (!parser.positionalArguments().isEmpty())
        return mistake(QStringLiteral("unexpected argument '%1'.").arg(parser.positionalArguments().first()));

    for (std::size_t i = 0; i < declared.size(); ++i) {
        const QCommandLineOption &option = declared[i];
        if (!parser.isSet(option))
            continue;
        if (const auto *text = std::get_if<QString LaunchOptions::*>(&optionTable()[i].field)) {
            const QString value = parser.value(option);
            if (value.isEmpty())
                return mistake(QStringLiteral("--%1 needs a %2.").arg(option.names().constFirst(), option.valueName()));
            result.options.*(*text) = value;
        } else {
            result.options.*std::get<bool LaunchOptions::*>(optionTable()[i].field) = true;
        }
    }
    return result;
}
