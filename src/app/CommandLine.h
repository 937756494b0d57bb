#pragma once

#include <QString>
#include <QStringList>

// What the command line asks of this run of the application.
struct LaunchOptions
{
    // --screenshot-tour DIR: write a picture of each main screen into DIR and quit.
    QString screenshotTourDir;
    // --startup-probe: report the first screen's first frame and the memory, then quit
    // (start-up benchmark).
    bool startupProbe = false;
    // --camera-frames PATH: one picture or a folder of pictures played as the camera.
    QString cameraFrames;
};

// The application's command line. It is read before the window system starts, so
// --help, --version and a mistyped option work without a display.
//
// Every option is declared once, in the table at the top of CommandLine.cpp, with
// its help line and the LaunchOptions field its value goes to; a new option is one
// row there and one field above.
class CommandLine
{
public:
    struct Result
    {
        // -1: go on and start the application with `options`. Otherwise the process
        // ends with this code after writing `out` to stdout and `err` to stderr:
        // 0 for --help and --version, 2 for a mistake on the command line.
        int exitCode = -1;
        QString out;
        QString err;
        LaunchOptions options;
    };

    // Reads the arguments, the program's name first.
    static Result parse(const QStringList &arguments);

    // The arguments of main() as texts.
    static QStringList argumentsOf(int argc, char *argv[]);
};
