// The real qor-studio program under Xvfb: opens the example project, builds it, takes a picture.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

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
    p.start(xvfb, {QStringLiteral("-a"), QStringLiteral("-s"),
                   QStringLiteral("-screen 0 1280x800x24"), QStringLiteral(QOR_STUDIO_EXE),
                   QStringLiteral("--compile"), QStringLiteral("--screenshot"), shot,
                   QStringLiteral("--quit-after-build"), project + "/demo.qpr"});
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
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), work.filePath(QStringLiteral("config")));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(QOR_STUDIO_EXE),
            {QStringLiteral("--no-splash"), QStringLiteral("--compile"),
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
