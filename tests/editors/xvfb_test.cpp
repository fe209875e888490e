// The real qor-studio under Xvfb opens a tile of the example project in its editor.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

TEST(TileEditorProgram, OpensATileOfTheExampleUnderXvfb) {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    if (xvfb.isEmpty()) GTEST_SKIP() << "xvfb-run is not installed";
    QTemporaryDir work;
    const QString example = QStringLiteral(QOR_SOURCE_DIR "/examples/demo");
    for (const QFileInfo& fi : QDir(example).entryInfoList(QDir::Files))
        ASSERT_TRUE(QFile::copy(fi.filePath(), work.filePath(fi.fileName())));
    const QString shot = QStringLiteral(QOR_BINARY_DIR "/tile-editor-screenshot.png");
    QFile::remove(shot);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), work.filePath(QStringLiteral("config")));
    p.setProcessEnvironment(env);
    p.start(xvfb,
            {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1280x800x24"),
             QStringLiteral(QOR_STUDIO_EXE), QStringLiteral("--no-splash"),
             QStringLiteral("--open"), QStringLiteral("Ball"), QStringLiteral("--screenshot"), shot,
             QStringLiteral("--quit-after-build"), work.filePath(QStringLiteral("demo.qpr"))});
    ASSERT_TRUE(p.waitForStarted(10000));
    const bool finished = p.waitForFinished(120000);
    if (!finished) p.kill();
    ASSERT_TRUE(finished) << p.readAllStandardError().toStdString();
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QImage image(shot);
    ASSERT_FALSE(image.isNull()) << "no screenshot at " << shot.toStdString();
    // The tile control paints transparent cells with light-blue quarters and ink in black: both
    // show only when the editor is on the screen with the tile in it.
    int quarters = 0, black = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y) & 0xFFFFFF;
            quarters += c == 0xC0C0FF;
            black += c == 0;
        }
    EXPECT_GT(quarters, 2000) << "transparent cells of the Ball tile";
    EXPECT_GT(black, 0);
}

}  // namespace
