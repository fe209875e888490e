// The real qor-studio program under Xvfb: opens the example project, builds it, takes a picture.
#include <gtest/gtest.h>
#include <dlfcn.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <map>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

bool CopyFolder(const QString& from, const QString& to) {
    QDir src(from);
    if (!QDir().mkpath(to)) return false;
    for (const QFileInfo& fi : src.entryInfoList(QDir::Files))
        if (!QFile::copy(fi.filePath(), to + '/' + fi.fileName())) return false;
    return true;
}

TEST(StudioProgram, BuildsTheExampleUnderXvfbAndTakesAScreenshot) {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    if (xvfb.isEmpty()) GTEST_SKIP() << "xvfb-run is not installed";
    const QString example = QStringLiteral(QOR_SOURCE_DIR "/examples/demo");
    ASSERT_TRUE(QFileInfo::exists(example + "/demo.qpr"));

    QTemporaryDir work;
    const QString project = work.filePath(QStringLiteral("demo"));
    ASSERT_TRUE(CopyFolder(example, project));
    // The picture stays in the build tree, out of the repository.
    const QString shot = QStringLiteral(QOR_BINARY_DIR "/studio-screenshot.png");
    QFile::remove(shot);

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), work.filePath(QStringLiteral("config")));
    p.setProcessEnvironment(env);
    p.start(xvfb, {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1280x800x24"),
                   QStringLiteral(QOR_STUDIO_EXE), QStringLiteral("--compile"), QStringLiteral("--screenshot"),
                   shot, QStringLiteral("--quit-after-build"), project + "/demo.qpr"});
    ASSERT_TRUE(p.waitForStarted(10000));
    const bool finished = p.waitForFinished(120000);
    if (!finished) p.kill();
    ASSERT_TRUE(finished) << p.readAllStandardError().toStdString();
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();

    QImage image(shot);
    ASSERT_FALSE(image.isNull()) << "no screenshot at " << shot.toStdString();
    EXPECT_GE(image.width(), 640);
    // A real picture of the window has many colours, an empty screen has one.
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7) colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 10);
    // The exit status says the build succeeded; its files are in the project's folder.
    EXPECT_TRUE(QFileInfo::exists(project + "/demo.89z"));
    EXPECT_TRUE(QFileInfo::exists(project + "/demo.9xz"));
}

}  // namespace

namespace {

// The README's headless build, on a machine without any display.
TEST(StudioProgram, HeadlessBuildWorksWithoutADisplay) {
    QTemporaryDir work;
    const QString project = work.filePath(QStringLiteral("demo"));
    ASSERT_TRUE(CopyFolder(QStringLiteral(QOR_SOURCE_DIR "/examples/demo"), project));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), work.filePath(QStringLiteral("config")));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(QOR_STUDIO_EXE), {QStringLiteral("--no-splash"), QStringLiteral("--compile"),
                                             QStringLiteral("--quit-after-build"), QStringLiteral("--print-output"),
                                             project + "/demo.qpr"});
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << p.readAllStandardError().toStdString();
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_FALSE(p.readAllStandardOutput().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(project + "/demo.89z"));

    // Anything that would need a window says what to use instead, and does not abort.
    QProcess plain;
    plain.setProcessEnvironment(env);
    plain.start(QStringLiteral(QOR_STUDIO_EXE), {project + "/demo.qpr"});
    ASSERT_TRUE(plain.waitForFinished(30000));
    EXPECT_EQ(plain.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(plain.exitCode(), 2);
    EXPECT_TRUE(plain.readAllStandardError().contains("qor build"));
}

}  // namespace

namespace {

// The few Xlib and XTest calls the test needs, loaded at run time so no X headers are needed.
class FakeInput {
public:
    explicit FakeInput(const QByteArray& display) {
        x11_ = dlopen("libX11.so.6", RTLD_NOW);
        xtst_ = dlopen("libXtst.so.6", RTLD_NOW);
        if (!x11_ || !xtst_) return;
        open_ = reinterpret_cast<void* (*)(const char*)>(dlsym(x11_, "XOpenDisplay"));
        keysym_ = reinterpret_cast<unsigned long (*)(const char*)>(dlsym(x11_, "XStringToKeysym"));
        keycode_ = reinterpret_cast<unsigned char (*)(void*, unsigned long)>(dlsym(x11_, "XKeysymToKeycode"));
        flush_ = reinterpret_cast<int (*)(void*)>(dlsym(x11_, "XFlush"));
        close_ = reinterpret_cast<int (*)(void*)>(dlsym(x11_, "XCloseDisplay"));
        key_ = reinterpret_cast<int (*)(void*, unsigned, int, unsigned long)>(dlsym(xtst_, "XTestFakeKeyEvent"));
        motion_ = reinterpret_cast<int (*)(void*, int, int, int, unsigned long)>(dlsym(xtst_, "XTestFakeMotionEvent"));
        if (open_ && keysym_ && keycode_ && flush_ && close_ && key_ && motion_) display_ = open_(display.constData());
    }
    ~FakeInput() {
        if (display_) close_(display_);
    }
    bool ok() const { return display_ != nullptr; }

    void pointerAt(int x, int y) {
        motion_(display_, -1, x, y, 0);
        flush_(display_);
    }
    // A key by its X name ("Return", "F5", "n") with modifiers held ("Control_L", "Shift_L", "Alt_L").
    void press(const char* name, std::initializer_list<const char*> modifiers = {}) {
        for (const char* m : modifiers) key_(display_, code(m), 1, 0);
        key_(display_, code(name), 1, 0);
        key_(display_, code(name), 0, 0);
        for (const char* m : modifiers) key_(display_, code(m), 0, 0);
        flush_(display_);
        QTest::qWait(60);
    }
    void type(const QString& text) {
        static const std::map<QChar, std::pair<const char*, bool>> named = {
            {' ', {"space", false}},    {'/', {"slash", false}},      {'.', {"period", false}},
            {',', {"comma", false}},    {'"', {"quotedbl", true}},    {'\t', {"Tab", false}},
            {'\n', {"Return", false}},  {'_', {"underscore", true}},  {'-', {"minus", false}},
            {':', {"colon", true}},     {'=', {"equal", false}},
        };
        for (const QChar c : text) {
            const auto it = named.find(c);
            const QByteArray name = it != named.end() ? QByteArray(it->second.first) : QString(c).toLatin1();
            const bool shift = it != named.end() ? it->second.second : c.isUpper();
            if (shift) press(name.constData(), {"Shift_L"});
            else press(name.constData());
        }
    }

private:
    unsigned code(const char* name) { return keycode_(display_, keysym_(name)); }
    void* x11_ = nullptr;
    void* xtst_ = nullptr;
    void* display_ = nullptr;
    void* (*open_)(const char*) = nullptr;
    unsigned long (*keysym_)(const char*) = nullptr;
    unsigned char (*keycode_)(void*, unsigned long) = nullptr;
    int (*flush_)(void*) = nullptr;
    int (*close_)(void*) = nullptr;
    int (*key_)(void*, unsigned, int, unsigned long) = nullptr;
    int (*motion_)(void*, int, int, int, unsigned long) = nullptr;
};

// Waits until check() holds, for at most ms milliseconds.
template <typename Check>
bool Eventually(Check check, int ms) {
    QElapsedTimer t;
    t.start();
    while (!check()) {
        if (t.elapsed() > ms) return false;
        QTest::qWait(100);
    }
    return true;
}

// A newcomer's first session, typed on the keyboard of a virtual X display into the real
// program: New project, type, save, close, reopen, build and run in the simulator.
TEST(StudioProgram, FirstSessionTypedOnTheKeyboard) {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) GTEST_SKIP() << "Xvfb is not installed";
    // A plain folder name: every character of the path is typed into the Open dialog.
    const QString home = QStringLiteral("/tmp/qorsession%1").arg(QCoreApplication::applicationPid());
    QDir(home).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(home));
    const int number = 40 + static_cast<int>(QCoreApplication::applicationPid() % 200);
    const QString display = QStringLiteral(":%1").arg(number);

    QProcess server;
    server.start(xvfb, {display, QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1280x800x24"),
                        QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    ASSERT_TRUE(server.waitForStarted(5000));
    const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(number);
    ASSERT_TRUE(Eventually([&] { return QFileInfo::exists(socket); }, 10000)) << "Xvfb did not start";

    QProcess studio;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + "/config");
    studio.setProcessEnvironment(env);
    studio.start(QStringLiteral(QOR_STUDIO_EXE), {QStringLiteral("--print-output")});
    ASSERT_TRUE(studio.waitForStarted(10000));
    QString output;
    auto saw = [&](const char* text) {
        output += QString::fromLocal8Bit(studio.readAllStandardOutput());
        return output.contains(QLatin1String(text));
    };
    FakeInput keys(display.toLatin1());
    ASSERT_TRUE(keys.ok()) << "libX11 / libXtst could not be loaded";
    QTest::qWait(3000);
    keys.pointerAt(640, 400);

    const QString folder = home + "/QOR Projects/Hello";
    keys.press("n", {"Control_L", "Shift_L"});  // File > New > Project
    QTest::qWait(1500);
    keys.type(QStringLiteral("Hello\n"));
    ASSERT_TRUE(Eventually([&] { return QFileInfo::exists(folder + "/Hello.qpr"); }, 10000))
        << "New project did not save " << folder.toStdString();

    QTest::qWait(1000);
    keys.press("End", {"Control_L"});
    keys.type(QStringLiteral("Locate 10,10,\"Hi there\",1\nWaitKey"));
    keys.press("s", {"Control_L"});
    auto mainText = [&] {
        QFile f(folder + "/Main.qor");
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    };
    ASSERT_TRUE(Eventually([&] { return mainText().contains(QLatin1String("\tWaitKey")); }, 10000))
        << mainText().toStdString();
    EXPECT_TRUE(mainText().contains(QLatin1String("\tLocate 10,10,\"Hi there\",1\r\n")));

    keys.press("f", {"Alt_L"});  // File > Close Project
    QTest::qWait(800);
    keys.press("j");
    QTest::qWait(1000);
    keys.press("o", {"Control_L"});  // File > Open
    QTest::qWait(1500);
    keys.type(folder + "/Hello.qpr\n");
    // The first Return may only pick the completer's entry; a second one opens it then.
    if (!Eventually([&] { return saw("Status: Project open: Hello.qpr"); }, 3000)) keys.press("Return");
    ASSERT_TRUE(Eventually([&] { return saw("Status: Project open: Hello.qpr"); }, 5000)) << output.toStdString();

    keys.press("F5");  // build and run: only the reopened project has anything to run
    ASSERT_TRUE(Eventually([&] { return saw("Simulator: Running"); }, 60000)) << output.toStdString();
    EXPECT_TRUE(QFileInfo::exists(folder + "/hello.89z"));
    keys.press("Return");  // WaitKey returns, the program ends
    EXPECT_TRUE(Eventually([&] { return saw("Simulator: The program has ended."); }, 20000)) << output.toStdString();

    keys.press("q", {"Control_L"});
    if (!studio.waitForFinished(10000)) studio.kill();
    server.terminate();
    server.waitForFinished(5000);
    QDir(home).removeRecursively();
}

}  // namespace
