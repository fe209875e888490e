// A newcomer's first session with the real qor-studio on a virtual X display, typed on its
// keyboard: New project, type a program, save, close, reopen, build and run in the simulator.
// Keys go through XTEST (xdotool) to the window that was given the focus explicitly, as there is
// no window manager; every step is checked on disk, in the studio's printed output or on the
// screen, polling with time limits.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <functional>
#include <optional>

// Xlib last: its macros (Bool, Status, None) would break the Qt headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// Waits until check() holds, at most ms milliseconds; idle sets the pace between checks.
bool Eventually(
    const std::function<bool()>& check, int ms,
    const std::function<void()>& idle = [] { QThread::msleep(100); }) {
    QElapsedTimer t;
    t.start();
    while (!check()) {
        if (t.elapsed() > ms) return false;
        idle();
    }
    return true;
}

QString ReadText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}

// The virtual display and the studio on it.
class Session {
public:
    ~Session() { stop(); }

    bool startDisplay() {
        // -displayfd: the server picks a free display and writes its number on standard output.
        server_.start(QStringLiteral(QOR_XVFB_EXE),
                      {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                       QStringLiteral("0"), QStringLiteral("1280x900x24"),
                       QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!server_.waitForStarted(10000)) return false;
        QByteArray number;
        const bool got = Eventually([&] { return number.contains('\n'); }, 20000,
                                    [&] {
                                        server_.waitForReadyRead(200);
                                        number += server_.readAllStandardOutput();
                                    });
        if (!got) return false;
        display_ = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
        x_ = XOpenDisplay(display_.toLatin1().constData());
        return x_ != nullptr;
    }

    bool startStudio(const QString& home) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.insert(QStringLiteral("DISPLAY"), display_);
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        studio_.setProcessEnvironment(env);
        studio_.setProcessChannelMode(QProcess::MergedChannels);
        studio_.start(QStringLiteral(QOR_STUDIO_EXE),
                      {QStringLiteral("--no-splash"), QStringLiteral("--print-output")});
        return studio_.waitForStarted(20000);
    }

    // Everything the studio printed so far (--print-output: status texts, build lines, simulator).
    const QString& output() {
        studio_.waitForReadyRead(50);
        output_ += QString::fromLocal8Bit(studio_.readAll());
        return output_;
    }
    bool printed(const QString& text, int ms) {
        return Eventually([&] { return output().contains(text); }, ms,
                          [&] { studio_.waitForReadyRead(200); });
    }
    bool studioRunning() const { return studio_.state() == QProcess::Running; }

    // xdotool on the virtual display; its standard output, trimmed.
    std::optional<QString> xdo(const QStringList& args, int ms = 15000) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display_);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(QOR_XDOTOOL_EXE), args);
        if (!p.waitForFinished(ms)) {
            p.kill();
            p.waitForFinished(2000);
            return std::nullopt;
        }
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return std::nullopt;
        return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    }

    // The first visible window whose title matches the pattern, waited for.
    QString window(const QString& pattern, int ms = 30000) {
        QString id;
        Eventually(
            [&] {
                const auto found = xdo({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                        QStringLiteral("--name"), pattern});
                if (found && !found->isEmpty()) id = found->section('\n', 0, 0);
                return !id.isEmpty() || !studioRunning();
            },
            ms,
            [&] {
                output();
                QThread::msleep(200);
            });
        return id;
    }
    // The studio's visible top-level windows, menus included.
    int windowCount() {
        const auto found = xdo({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                QStringLiteral("--pid"), QString::number(studio_.processId())});
        return found && !found->isEmpty() ? static_cast<int>(found->count('\n')) + 1 : 0;
    }
    bool visible(const QString& pattern) {
        const auto found = xdo({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                QStringLiteral("--name"), pattern});
        return found && !found->isEmpty();
    }
    QString title(const QString& id) {
        return xdo({QStringLiteral("getwindowname"), id}).value_or(QString());
    }

    // No window manager gives the focus: it is set on the window, then checked.
    bool focus(const QString& id) {
        return Eventually(
            [&] {
                xdo({QStringLiteral("windowfocus"), id}, 5000);
                return xdo({QStringLiteral("getwindowfocus")}) == id;
            },
            10000,
            [&] {
                output();
                QThread::msleep(200);
            });
    }
    bool key(const QString& keys) { return xdo({QStringLiteral("key"), keys}).has_value(); }
    bool type(const QString& text) {
        return xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), text},
                   60000)
            .has_value();
    }

    // The whole screen as the X server holds it.
    QImage screen() {
        const Window root = DefaultRootWindow(x_);
        XWindowAttributes a;
        XGetWindowAttributes(x_, root, &a);
        XImage* image = XGetImage(x_, root, 0, 0, static_cast<unsigned>(a.width),
                                  static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
        if (!image) return {};
        QImage out(a.width, a.height, QImage::Format_RGB32);
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x)
                out.setPixel(x, y, static_cast<QRgb>(XGetPixel(image, x, y)) | 0xff000000u);
        XDestroyImage(image);
        return out;
    }

    void stop() {
        if (studio_.state() != QProcess::NotRunning) {
            studio_.kill();
            studio_.waitForFinished(5000);
        }
        if (x_) XCloseDisplay(x_);
        x_ = nullptr;
        if (server_.state() != QProcess::NotRunning) {
            server_.terminate();
            if (!server_.waitForFinished(5000)) server_.kill();
            server_.waitForFinished(2000);
        }
    }
    QProcess& studio() { return studio_; }

private:
    QProcess server_;
    QProcess studio_;
    QString display_;
    QString output_;
    Display* x_ = nullptr;
};

// Where picture, scaled by a whole factor, appears on the screen: a point, or none.
std::optional<QPoint> Find(const QImage& screen, const QImage& picture) {
    const QImage ref = picture.convertToFormat(QImage::Format_RGB32);
    // The first dark pixel anchors the search, so only a few places are compared in full.
    QPoint anchor(-1, -1);
    for (int y = 0; y < ref.height() && anchor.x() < 0; ++y)
        for (int x = 0; x < ref.width(); ++x)
            if (qGray(ref.pixel(x, y)) < 128) {
                anchor = QPoint(x, y);
                break;
            }
    if (anchor.x() < 0) return std::nullopt;
    auto same = [](QRgb a, QRgb b) { return (a & 0xffffff) == (b & 0xffffff); };
    for (int k = 1; k <= 6; ++k) {
        const QImage big = ref.scaled(ref.size() * k);
        const QRgb ink = big.pixel(anchor * k);
        auto matchesAt = [&](const QPoint& at) {
            for (int y = 0; y < big.height(); ++y)
                for (int x = 0; x < big.width(); ++x)
                    if (!same(screen.pixel(at.x() + x, at.y() + y), big.pixel(x, y))) return false;
            return true;
        };
        for (int y = anchor.y() * k; y + big.height() - anchor.y() * k <= screen.height(); ++y)
            for (int x = anchor.x() * k; x + big.width() - anchor.x() * k <= screen.width(); ++x) {
                const QPoint at(x - anchor.x() * k, y - anchor.y() * k);
                if (same(screen.pixel(x, y), ink) && matchesAt(at)) return at;
            }
    }
    return std::nullopt;
}

TEST(StudioSession, NewProjectTypeSaveCloseReopenBuildAndRun) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // The default projects folder below the session's own home; typed into the Open dialog.
    const QString folder = home.path() + QStringLiteral("/QOR Projects/Hello");
    Session s;
    ASSERT_TRUE(s.startDisplay()) << "Xvfb did not start";
    ASSERT_TRUE(s.startStudio(home.path()));
    QString mainWindow = s.window(QStringLiteral(" - QOR Studio$"));
    ASSERT_FALSE(mainWindow.isEmpty()) << s.output().toStdString();
    ASSERT_TRUE(s.printed(QStringLiteral("Status: QOR Studio started"), 30000));

    // File > New > Project: the dialog asks for the name and saves the project at once.
    ASSERT_TRUE(s.focus(mainWindow));
    ASSERT_TRUE(s.key(QStringLiteral("ctrl+shift+n")));
    const QString dialog = s.window(QStringLiteral("^New project$"));
    ASSERT_FALSE(dialog.isEmpty()) << s.output().toStdString();
    ASSERT_TRUE(s.focus(dialog));
    ASSERT_TRUE(s.key(QStringLiteral("ctrl+a")));
    ASSERT_TRUE(s.type(QStringLiteral("Hello")));
    ASSERT_TRUE(s.key(QStringLiteral("Return")));
    ASSERT_TRUE(s.printed(QStringLiteral("Status: Project Hello created in"), 30000))
        << s.output().toStdString();
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/Hello.qpr")));
    EXPECT_EQ(s.title(mainWindow), QStringLiteral("Hello - QOR Studio"));

    // The first module "Main" is open: type the program at its end, then save.
    ASSERT_TRUE(s.focus(mainWindow));
    ASSERT_TRUE(s.key(QStringLiteral("ctrl+End")));
    ASSERT_TRUE(s.type(QStringLiteral("Locate 10,10,\"Hi there\",1")));
    ASSERT_TRUE(s.key(QStringLiteral("Return")));  // typing "\n" gives Linefeed, not Return
    ASSERT_TRUE(s.type(QStringLiteral("WaitKey")));
    // Ctrl+T is File > New > Tile even with the caret in the module: a tile editor opens and the
    // module's lines keep their order (the editor component's own Ctrl+T swaps two lines).
    ASSERT_TRUE(s.key(QStringLiteral("ctrl+t")));
    ASSERT_TRUE(s.printed(QStringLiteral("Status: Editing Tile1"), 20000))
        << s.output().toStdString();
    ASSERT_TRUE(s.key(QStringLiteral("ctrl+s")));
    const QString module = folder + QStringLiteral("/Main.qor");
    ASSERT_TRUE(
        Eventually([&] { return ReadText(module).contains(QStringLiteral("\tWaitKey")); }, 30000))
        << ReadText(module).toStdString();
    EXPECT_TRUE(ReadText(module).endsWith(
        QStringLiteral("Procedure MAIN:\r\n\t'The startpoint of your program\r\n"
                       "\tLocate 10,10,\"Hi there\",1\r\n\tWaitKey\r\n")))
        << ReadText(module).toStdString();
    // The new tile was saved under its own name, without a question.
    EXPECT_TRUE(
        Eventually([&] { return QFile::exists(folder + QStringLiteral("/Tile1.til")); }, 10000));

    // File > Close Project: an empty project remains.
    const int windows = s.windowCount();
    ASSERT_TRUE(s.key(QStringLiteral("alt+f")));
    // The menu takes the next key once it shows; before that the key would reach the editor.
    ASSERT_TRUE(Eventually([&] { return s.windowCount() > windows; }, 20000)) << "no File menu";
    ASSERT_TRUE(s.key(QStringLiteral("j")));
    ASSERT_TRUE(Eventually([&] { return s.title(mainWindow) == "MyProject - QOR Studio"; }, 20000))
        << s.title(mainWindow).toStdString();

    // File > Open: the project comes back from disk.
    ASSERT_TRUE(s.focus(mainWindow));
    ASSERT_TRUE(s.key(QStringLiteral("ctrl+o")));
    const QString open = s.window(QStringLiteral("^Open$"));
    ASSERT_FALSE(open.isEmpty()) << s.output().toStdString();
    ASSERT_TRUE(s.focus(open));
    ASSERT_TRUE(s.type(folder + QStringLiteral("/Hello.qpr")));
    ASSERT_TRUE(s.key(QStringLiteral("Return")));
    // The first Return may only take the completer's proposal: a second one opens the file.
    if (!s.printed(QStringLiteral("Status: Project open: Hello.qpr"), 10000) &&
        s.visible(QStringLiteral("^Open$")) && s.focus(open))
        s.key(QStringLiteral("Return"));
    ASSERT_TRUE(s.printed(QStringLiteral("Status: Project open: Hello.qpr"), 20000))
        << s.output().toStdString();
    EXPECT_TRUE(Eventually(
        [&] { return s.title(mainWindow) == QStringLiteral("Hello - QOR Studio"); }, 10000));
    // The reopened module's window is named Main at once, in the status bar too.
    EXPECT_FALSE(s.output().contains(QStringLiteral("Status: Editing Module1")));

    // Run (F5) builds the reopened project and runs it in the simulator window.
    ASSERT_TRUE(s.focus(mainWindow));
    ASSERT_TRUE(s.key(QStringLiteral("F5")));
    ASSERT_TRUE(s.printed(QStringLiteral("Simulator: Running"), 90000)) << s.output().toStdString();
    const QString program = folder + QStringLiteral("/hello.89z");
    ASSERT_TRUE(QFile::exists(program)) << "the build wrote no TI-89 program";

    // The simulator shows the screen that the command-line simulator draws for the same file.
    const QString expected = home.path() + QStringLiteral("/expected.png");
    QProcess run;
    run.start(QStringLiteral(QOR_CLI_EXE),
              {QStringLiteral("run"), program, QStringLiteral("--screenshot"), expected});
    ASSERT_TRUE(run.waitForFinished(60000));
    EXPECT_EQ(run.exitCode(), 5) << "the program waits for a key";
    const QImage picture(expected);
    ASSERT_FALSE(picture.isNull());
    std::optional<QPoint> shown;
    EXPECT_TRUE(Eventually([&] { return (shown = Find(s.screen(), picture)).has_value(); }, 20000))
        << "the program's screen is not on the display";
    // The search finds only that screen: its mirror image is nowhere.
    EXPECT_FALSE(Find(s.screen(), picture.mirrored(true, false)).has_value());

    // A key ends the program's WaitKey.
    ASSERT_TRUE(s.focus(mainWindow));
    ASSERT_TRUE(s.key(QStringLiteral("Return")));
    EXPECT_TRUE(s.printed(QStringLiteral("Simulator: The program has ended."), 30000))
        << s.output().toStdString();

    // Exit: nothing is unsaved, so the studio ends without a question.
    ASSERT_TRUE(s.focus(mainWindow));
    ASSERT_TRUE(s.key(QStringLiteral("ctrl+q")));
    EXPECT_TRUE(s.studio().waitForFinished(30000));
    EXPECT_EQ(s.studio().exitCode(), 0);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
