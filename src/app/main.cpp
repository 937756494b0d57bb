#include "app/AppDelegate.h"
#include "app/AppLaunch.h"
#include "app/CommandLine.h"
#include "app/ScreenshotTour.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <cstdio>

namespace {
// With --startup-probe the application prints "first-frame" when the first screen
// of its window (the tab bar controller, or the intro on a first start) has painted
// for the first time, then "screen=" and that screen's class, then, after a second
// of idling, its peak and current memory, and quits. The start-up benchmark reads
// these lines.
class StartupProbe : public QObject
{
public:
    explicit StartupProbe(QObject *parent)
        : QObject(parent)
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_seen && event->type() == QEvent::Paint && watched->isWidgetType()) {
            const Window *window = Window::keyWindow();
            const ViewController *screen = window ? window->rootViewController() : nullptr;
            auto *w = static_cast<QWidget *>(watched);
            if (screen && (w == screen || screen->isAncestorOf(w))) {
                m_seen = true;
                std::printf("first-frame\nscreen=%s\n", screen->metaObject()->className());
                std::fflush(stdout);
                QTimer::singleShot(1000, qApp, [] { reportMemoryAndQuit(); });
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static void reportMemoryAndQuit()
    {
        QFile status(QStringLiteral("/proc/self/status"));
        if (status.open(QIODevice::ReadOnly)) {
            const QList<QByteArray> lines = status.readAll().split('\n');
            for (const QByteArray &line : lines) {
                if (line.startsWith("VmHWM:") || line.startsWith("VmRSS:")) {
                    const QByteArray key = line.left(line.indexOf(':')).toLower();
                    const QByteArray kb = line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0);
                    std::printf("%s-kb=%s\n", key.constData(), kb.constData());
                }
            }
        }
        std::fflush(stdout);
        qApp->quit();
    }

    bool m_seen = false;
};

} // namespace

int main(int argc, char *argv[])
{
    // The command line comes first: help, version and mistakes need no display.
    const CommandLine::Result command = CommandLine::parse(CommandLine::argumentsOf(argc, argv));
    if (command.exitCode >= 0) {
        std::fputs(command.out.toLocal8Bit().constData(), stdout);
        std::fputs(command.err.toLocal8Bit().constData(), stderr);
        return command.exitCode;
    }
    const LaunchOptions &options = command.options;
    const bool tour = !options.screenshotTourDir.isEmpty();
    if (tour && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    AppLaunch::prepare(options);

    if (tour)
        return ScreenshotTour::run(options.screenshotTourDir);
    if (options.startupProbe)
        new StartupProbe(&app);

    AppDelegate delegate;
    delegate.didFinishLaunchingWithOptions();
    return app.exec();
}
