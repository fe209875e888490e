// End to end: a tile drawn with the mouse in the editor, saved with its project, built and run by
// qor run in the simulator; the screenshot shows the drawn pixels in their greys where PutTile
// put them.
#include <sys/wait.h>

#include <QImage>

#include <cstdlib>

#include "StudioFixture.h"
#include "core/project/ProjectIO.h"
#include "studio/editors/TileControl.h"
#include "studio/editors/TileEditor.h"

namespace qor::studio::test {
namespace {

class TileEndToEnd : public StudioFixture {
protected:
    // Centre of the 1-based cell (x, y) in control pixels, where w is the control's side divided
    // by the grid size; with side 320 and size 8, w is 40 and cell(2, 2) is (60, 60).
    QPoint cell(TileEditor* e, int x, int y) const {
        const double w = double(e->control()->side()) / e->control()->Size();
        return {int((x - 0.5) * w), int((y - 0.5) * w)};
    }
    // Presses at the first cell, moves through the rest and releases at the last; the list must
    // not be empty, because its first element is read unconditionally.
    void stroke(TileEditor* e, std::initializer_list<std::pair<int, int>> cells) {
        auto it = cells.begin();
        QTest::mousePress(e->control(), Qt::LeftButton, {}, cell(e, it->first, it->second));
        for (++it; it != cells.end(); ++it)
            QTest::mouseMove(e->control(), cell(e, it->first, it->second));
        const auto last = *(cells.end() - 1);
        QTest::mouseRelease(e->control(), Qt::LeftButton, {}, cell(e, last.first, last.second));
    }
    // Gives an entry its file in the folder, as a first save would.
    void place(int n, const std::string& fileName) {
        ProjectFile& f = project().File(n);
        f.FileName = fileName;
        f.FullPath = dir.filePath(QString::fromStdString(fileName)).toStdString();
        f.Saved = true;
    }
};

TEST_F(TileEndToEnd, DrawnTileShowsOnTheCalculatorScreen) {
    // The resize and processEvents give the control its final side before cell() measures it; the
    // key clicks need focus on the control.
    TileEditor* e = NewTile(*main);
    e->frame()->resize(400, 460);
    QApplication::processEvents();
    e->control()->setFocus();
    QTest::keyClick(e->control(), Qt::Key_3);  // dark grey
    // Keys 3, 2, 4 and 1 pick dark grey, light grey, black and white, as the screenshot checks
    // show; this stroke covers six cells of row 2.
    stroke(e, {{2, 2}, {7, 2}});
    QTest::keyClick(e->control(), Qt::Key_2);  // light grey
    stroke(e, {{4, 4}, {4, 6}});
    QTest::keyClick(e->control(), Qt::Key_4);
    stroke(e, {{8, 8}});
    QTest::keyClick(e->control(), Qt::Key_1);
    stroke(e, {{1, 8}});

    const int tile = e->fileNumber();
    const int module = addEntry("Main", FileKind::Module);
    project().File(module).Text =
        "Procedure MAIN\r\nGrayOn\r\nClearAll\r\nPutTile 40, 20, Tile1\r\nWaitKey\r\nGrayOff\r\n";
    // Both entries get files in the temporary folder and the project path is set there, so that
    // SaveProject writes everything qor run loads.
    place(tile, "Tile1.til");
    place(module, "Main.qor");
    project().Settings.ProjectPath = dir.filePath("e2e.qpr").toStdString();
    Workspace ws = main->workspace();
    ASSERT_EQ(SaveProject(project(), ws), SaveOutcome::Saved);

    const QString shot = dir.filePath("shot.png");
    // Paths are single-quoted for the shell; standard output is dropped and error output goes to
    // err.txt in the same folder.
    const std::string command = std::string(QOR_BINARY_DIR) + "/src/cli/qor run '" +
                                project().Settings.ProjectPath + "' --timeout 10 --screenshot '" +
                                shot.toStdString() + "' >/dev/null 2>'" +
                                dir.filePath("err.txt").toStdString() + "'";
    // std::system returns a wait status, so WIFEXITED and WEXITSTATUS extract the exit code; 5 is
    // the code this test expects while the program waits for a key.
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    ASSERT_EQ(WEXITSTATUS(raw), 5) << "the program waits for a key with the tile on the screen";
    const QImage screen(shot);
    ASSERT_EQ(screen.size(), QSize(160, 100));
    // Tile cell (x, y), 1-based, maps to screen pixel (40 + x - 1, 20 + y - 1), matching PutTile
    // 40, 20; for example, cell (2, 2) is pixel (41, 21).
    auto grey = [&](int x, int y) { return qGray(screen.pixel(40 + x - 1, 20 + y - 1)); };
    for (int x = 2; x <= 7; ++x) EXPECT_NEAR(grey(x, 2), 85, 30) << "dark grey at column " << x;
    for (int y = 4; y <= 6; ++y) EXPECT_NEAR(grey(4, y), 170, 30) << "light grey at row " << y;
    EXPECT_EQ(grey(8, 8), 0) << "black";
    EXPECT_EQ(grey(1, 8), 255) << "white";
    EXPECT_EQ(grey(1, 1), 255) << "transparent shows the cleared screen";
    EXPECT_EQ(qGray(screen.pixel(40 + 1, 20 + 1 - 1)), 255) << "nothing above the tile";
    // Counts every non-white pixel on the cleared screen: six dark, three light and one black; the
    // white cell and the transparent cells stay at 255 and are not counted.
    int ink = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 160; ++x) ink += qGray(screen.pixel(x, y)) != 255;
    EXPECT_EQ(ink, 6 + 3 + 1) << "only the drawn pixels";
}

}  // namespace
}  // namespace qor::studio::test
