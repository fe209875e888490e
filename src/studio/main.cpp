// qor-studio: the QOR Studio IDE.
#include <QApplication>
#include <QScreen>
#include <QTextStream>
#include <QTimer>

#include "studio/app/Startup.h"
#include "studio/workspace/MainWindow.h"

namespace {

bool HasDisplay() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

}  // namespace

int main(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    QString error;
    qor::studio::StartupOptions options = qor::studio::ParseStartupArguments(args, &error);
    if (!error.isEmpty()) {
        QTextStream(stderr)
            << "qor-studio: " << error
            << "\nusage: qor-studio [--no-splash] [--compile|--run] [--screenshot FILE] "
               "[--quit-after-build] [--print-output] [--open NAME] [PROJECT.qpr | MEMBER-FILE]\n";
        return 2;
    }
    // Without a display Qt would abort while it looks for a platform: a build that quits by
    // itself runs on the offscreen platform instead, anything else says what to use.
    if (!HasDisplay()) {
        if (!options.quitAfterBuild || !(options.compile || options.run)) {
            QTextStream(stderr)
                << "qor-studio: no display available; for a build without one use "
                   "\"qor build PROJECT.qpr\" or add --compile --quit-after-build\n";
            return 2;
        }
        qputenv("QT_QPA_PLATFORM", "offscreen");
        options.splash = false;
    }
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("QOR"));
    QApplication::setApplicationName(QStringLiteral("QOR Studio"));
    // The exit status of a scripted run comes from the build, not from the window closing.
    if (options.quitAfterBuild) app.setQuitOnLastWindowClosed(false);
    qor::studio::MainWindow main;
    main.showMaximized();
    // Without a window manager (a bare X server) maximising leaves the stored size: fill the
    // screen.
    QTimer::singleShot(300, &main, [&main] {
        const QRect avail = main.screen() ? main.screen()->availableGeometry() : QRect();
        if (!main.isMinimized() && avail.isValid() && main.width() < avail.width() * 9 / 10)
            main.setGeometry(avail);
    });
    qor::studio::RunStartup(main, options);
    return app.exec();
}
