// "Your first game" followed in the studio as a new user would: the New Project dialog, the tile,
// sprite and map editors driven with the mouse, the two wizards, the page's code pasted into the
// modules, then Run > Start and the game played in the simulator window with the arrow keys.
// With QOR_TUTORIAL_PICTURES=FOLDER set, each step's window is saved there for the page.
#include <Qsci/qsciscintilla.h>

#include <QAbstractButton>
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

#include <functional>

#include "StudioFixture.h"
#include "core/graphics/ScreenPicture.h"
#include "sim/Calculator.h"
#include "studio/editors/MapControl.h"
#include "studio/editors/MapEditor.h"
#include "studio/editors/SpriteEditor.h"
#include "studio/editors/ThumbnailSlot.h"
#include "studio/editors/TileControl.h"
#include "studio/editors/TileEditor.h"
#include "studio/editors/ToolBox.h"
#include "studio/wizards/HiScoreWizardDialog.h"
#include "studio/wizards/LoopWizardDialog.h"
#include "studio/workspace/NewProjectDialog.h"
#include "studio/workspace/SimulatorWindow.h"

namespace qor::studio::test {
namespace {

// The page's code blocks (between lines of three back quotes), in order.
QStringList CodeBlocks() {
    QFile page(QStringLiteral(QOR_SOURCE_DIR "/docs/first-game.md"));
    if (!page.open(QIODevice::ReadOnly)) return {};
    QStringList blocks;
    QString block;
    bool inside = false;
    for (const QString& line : QString::fromUtf8(page.readAll()).split('\n')) {
        if (line.startsWith(QLatin1String("```"))) {
            if (inside) blocks << block;
            block.clear();
            inside = !inside;
        } else if (inside) {
            block += line + '\n';
        }
    }
    return blocks;
}

// How many colours a screen shows.
int Shades(const QImage& image) {
    QSet<QRgb> seen;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) seen.insert(image.pixel(x, y));
    return static_cast<int>(seen.size());
}

// Saves a picture in sixteen greys when pictures are asked for; small enough for the repository.
void Picture(const QImage& image, const char* name) {
    const QString folder = qEnvironmentVariable("QOR_TUTORIAL_PICTURES");
    if (folder.isEmpty()) return;
    QList<QRgb> greys;
    for (int g = 0; g < 16; ++g) greys << qRgb(g * 17, g * 17, g * 17);
    const QImage shot = image.convertToFormat(QImage::Format_Indexed8, greys, Qt::ThresholdDither);
    EXPECT_TRUE(shot.save(folder + '/' + QLatin1String(name), "PNG", 0)) << name;
}
// The part of w inside area (w's coordinates), or all of it.
void Picture(QWidget* w, const char* name, const QRect& area = {}) {
    if (qEnvironmentVariableIsEmpty("QOR_TUTORIAL_PICTURES")) return;
    QApplication::processEvents();
    Picture((area.isNull() ? w->grab() : w->grab(area)).toImage(), name);
}

class Tutorial : public StudioFixture {
protected:
    ToolBox& toolbox() { return *ToolBox::of(*main); }
    void activate() {
        if (QApplication::activeWindow()) return;
        main->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(main.get()));
    }
    // A key as the user presses it: to the widget that has the focus.
    // (Closed dialogs leave no active window on the offscreen platform; a desktop gives the
    // main window back.)
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        activate();
        QWidget* to = QApplication::focusWidget();
        QTest::keyClick(to ? to : main.get(), key, modifiers);
    }
    void click(QAbstractButton* b) {
        ASSERT_NE(b, nullptr);
        QTest::mouseClick(b, Qt::LeftButton);
    }
    void trigger(const char* action) {
        QAction* a = main->action(QString::fromLatin1(action));
        ASSERT_NE(a, nullptr) << action;
        ASSERT_TRUE(a->isEnabled()) << action;
        a->trigger();
    }
    // File > Save File of the active window under name.
    void saveAs(const QString& name) {
        ui.savePaths.push_back(dir.filePath(QStringLiteral("coins/") + name).toStdString());
        trigger("mnuFileSaveFile");
        EXPECT_EQ(main->activeChild()->caption(), name);
    }
    // A modal dialog opened by action is handed to drive, which closes it.
    template <class Dialog>
    void withDialog(const char* action, std::function<void(Dialog&)> drive) {
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            if (!d) return;
            seen = true;
            drive(*d);
            if (d->isVisible()) d->reject();
        });
        trigger(action);
        EXPECT_TRUE(seen) << action << " showed no dialog";
    }

    // A tile: File > New > Tile, the size, the painting, File > Save File.
    TileEditor* newTile(int size, const QString& name,
                        const std::function<void(TileEditor&)>& draw) {
        trigger("mnuNewTile");
        auto* w = qobject_cast<TileEditor*>(main->activeChild());
        if (!w) return nullptr;
        QTest::mouseClick(w->sizeButton(size), Qt::LeftButton);
        draw(*w);
        saveAs(name);
        return w;
    }
    // One click (or, with to, a drag) on tile cells (1-based) with the tool and colour chosen
    // on the toolbox first.
    void paint(TileEditor& w, graphics::Tool tool, int16_t colour, QPoint from, QPoint to = {}) {
        click(toolbox().toolButton(static_cast<int>(tool)));
        click(toolbox().swatchButton(colour));
        TileControl* c = w.control();
        const double cell = double(c->side()) / w.tile().size;
        auto at = [cell](QPoint p) {
            return QPoint(int((p.x() - 0.5) * cell), int((p.y() - 0.5) * cell));
        };
        QTest::mousePress(c, Qt::LeftButton, {}, at(from));
        if (!to.isNull()) {
            QMouseEvent move(QEvent::MouseMove, at(to), c->mapToGlobal(at(to)), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(c, &move);
        }
        QTest::mouseRelease(c, Qt::LeftButton, {}, at(to.isNull() ? from : to));
    }

    // What a drag from a strip delivers where it ends.
    static void dragTo(QWidget* target, const char* mimeType, const QString& name, QPoint at) {
        QMimeData mime;
        mime.setData(QString::fromLatin1(mimeType), name.toLatin1());
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        ASSERT_TRUE(enter.isAccepted()) << name.toStdString();
        QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
    }
    static ThumbnailSlot* slotNamed(const std::function<ThumbnailSlot*(int)>& slot, int count,
                                    const QString& name) {
        for (int k = 0; k < count; ++k)
            if (slot(k)->name() == name) return slot(k);
        return nullptr;
    }

    // A sprite: its actions, each with the tiles dragged from the project strip onto its strip.
    void newSprite(const QString& name,
                   const std::vector<std::pair<QString, QStringList>>& actions) {
        press(Qt::Key_L, Qt::ControlModifier);
        auto* w = qobject_cast<SpriteEditor*>(main->activeChild());
        ASSERT_NE(w, nullptr) << "Ctrl+L opens no sprite editor";
        for (std::size_t a = 0; a < actions.size(); ++a) {
            ui.inputs.push_back(actions[a].first.toStdString());
            click(w->button(a == 0 ? "cmdRenameAction" : "cmdAddAction"));
            ASSERT_EQ(w->actionCombo()->currentText(), actions[a].first);
            int k = 0;
            for (const QString& tile : actions[a].second) {
                ASSERT_NE(slotNamed([w](int i) { return w->projectSlot(i); }, 8, tile), nullptr)
                    << tile.toStdString() << " is not in the project strip";
                ThumbnailSlot* slot = w->actionSlot(k++);
                dragTo(slot, TileMime, tile, slot->rect().center());
            }
        }
        saveAs(name);
    }

    // Run > Start (F9): the build and the simulator window it opens, or null (with the output).
    SimulatorWindow* buildAndRun() {
        QSignalSpy built(main.get(), &MainWindow::buildFinished);
        press(Qt::Key_F9);
        if (!built.wait(60000)) {
            ADD_FAILURE() << "F9 built nothing";
            return nullptr;
        }
        if (!built.at(0).at(0).toBool()) {
            ADD_FAILURE() << main->existingDebugWindow()->lines().join('\n').toStdString();
            return nullptr;
        }
        for (ChildWindow* w : main->childWindows())
            if (auto* s = qobject_cast<SimulatorWindow*>(w)) return s;
        ADD_FAILURE() << "no simulator window";
        return nullptr;
    }

    ModuleEditor* editorOf(const char* module) {
        return main->moduleEditorFor(project().FindByName(module));
    }
    // Pastes text where the selection (or caret) of the editor is, as Ctrl+V does.
    void paste(ModuleEditor* e, const QString& text) {
        main->activateChild(e);
        QApplication::clipboard()->setText(text);
        trigger("mnuEditPaste");
    }
    // Selects whole lines first to last (0-based) of the editor.
    static void selectLines(ModuleEditor* e, int first, int last) {
        e->rtb()->setSelection(first, 0, last + 1, 0);
    }
    static int lineOf(ModuleEditor* e, const QString& text, int from = 0) {
        for (int l = from; l < e->rtb()->lines(); ++l)
            if (e->rtb()->text(l).contains(text)) return l;
        return -1;
    }
};

TEST_F(Tutorial, TheStepsInTheStudioGiveAGameThatBuildsAndPlays) {
    const QStringList code = CodeBlocks();
    ASSERT_GE(code.size(), 5) << "the page's code blocks";

    // 1. File > New > Project...: the dialog names the project, saves it and opens Main.
    StudioOptions o = main->options();
    o.ProjectsFolder = dir.path().toStdString();
    main->setOptions(o);
    main->setNewProjectAsker([] {
        // The folder shown is the default one; the project goes below the options' folder.
        NewProjectDialog dlg(QStringLiteral("~/QOR Projects"));
        dlg.show();
        QTest::keyClicks(dlg.nameEdit(), QStringLiteral("coins"));
        Picture(&dlg, "tutorial-new-project.png");
        return std::optional<NewProjectRequest>(dlg.request());
    });
    press(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(QFileInfo::exists(dir.filePath("coins/coins.qpr")));
    EXPECT_EQ(project().Settings.OnCalcName, "coins");
    ASSERT_NE(editorOf("Main"), nullptr);

    // 2. Tiles.
    main->resize(1000, 720);
    TileEditor* grass = newTile(16, "Grass", [&](TileEditor& w) {
        paint(w, graphics::Tool::Fill, ColorDarkGrey, {8, 8});
        paint(w, graphics::Tool::Pencil, ColorBlack, {1, 1}, {16, 1});
    });
    ASSERT_NE(grass, nullptr);
    const TileData ground = project().File(project().FindByName("Grass")).Tile;
    EXPECT_EQ(ground.size, 16);
    EXPECT_EQ(ground.At(15, 0), ColorBlack);
    EXPECT_EQ(ground.At(4, 8), ColorDarkGrey);
    if (!qEnvironmentVariableIsEmpty("QOR_TUTORIAL_PICTURES")) {  // the toolbox beside the tile
        const QImage box = toolbox().grab().toImage(), tile = grass->frame()->grab().toImage();
        QImage both(box.width() + tile.width(), std::max(box.height(), tile.height()),
                    QImage::Format_RGB32);
        both.fill(Qt::white);
        QPainter p(&both);
        p.drawImage(0, 0, box);
        p.drawImage(box.width(), 0, tile);
        p.end();
        Picture(both, "tutorial-tile.png");
    }

    // The runner: a body and legs apart (walk 1) or together (stand, walk 2).
    auto person = [&](bool legsApart) {
        return [&, legsApart](TileEditor& w) {
            for (int y = 1; y <= 3; ++y)  // head
                paint(w, graphics::Tool::Pencil, ColorDarkGrey, {7, y}, {9, y});
            paint(w, graphics::Tool::Pencil, ColorBlack, {8, 4}, {8, 11});  // body
            paint(w, graphics::Tool::Pencil, ColorBlack, {5, 6}, {11, 6});  // arms
            if (legsApart) {
                paint(w, graphics::Tool::Pencil, ColorBlack, {8, 11}, {5, 16});
                paint(w, graphics::Tool::Pencil, ColorBlack, {8, 11}, {11, 16});
            } else {
                paint(w, graphics::Tool::Pencil, ColorBlack, {8, 11}, {8, 16});
            }
        };
    };
    ASSERT_NE(newTile(16, "HeroStand", person(false)), nullptr);
    ASSERT_NE(newTile(16, "HeroWalk1", person(true)), nullptr);
    ASSERT_NE(newTile(16, "HeroWalk2", person(false)), nullptr);
    ASSERT_NE(newTile(8, "Coin1",
                      [&](TileEditor& w) {
                          // a ring of black, light grey inside
                          for (const auto& [a, b] : {std::pair{QPoint(3, 1), QPoint(6, 1)},
                                                     {QPoint(3, 8), QPoint(6, 8)},
                                                     {QPoint(1, 3), QPoint(1, 6)},
                                                     {QPoint(8, 3), QPoint(8, 6)}})
                              paint(w, graphics::Tool::Pencil, ColorBlack, a, b);
                          for (QPoint p : {QPoint(2, 2), QPoint(7, 2), QPoint(2, 7), QPoint(7, 7)})
                              paint(w, graphics::Tool::Pencil, ColorBlack, p);
                          paint(w, graphics::Tool::Fill, ColorLightGrey, {4, 4});
                      }),
              nullptr);
    ASSERT_NE(newTile(8, "Coin2",
                      [&](TileEditor& w) {
                          for (const auto& [a, b] : {std::pair{QPoint(4, 1), QPoint(5, 1)},
                                                     {QPoint(4, 8), QPoint(5, 8)},
                                                     {QPoint(3, 2), QPoint(3, 7)},
                                                     {QPoint(6, 2), QPoint(6, 7)}})
                              paint(w, graphics::Tool::Pencil, ColorBlack, a, b);
                          paint(w, graphics::Tool::Fill, ColorLightGrey, {4, 4});
                      }),
              nullptr);
    {
        const TileData& coin = project().File(project().FindByName("Coin1")).Tile;
        EXPECT_EQ(coin.At(3, 3), ColorLightGrey);  // filled inside the ring only
        EXPECT_EQ(coin.At(0, 0), ColorEmpty);
    }

    // 3. Sprites.
    newSprite("Hero", {{"Stand", {"HeroStand"}}, {"Walk", {"HeroWalk1", "HeroWalk2"}}});
    auto* heroEditor = qobject_cast<SpriteEditor*>(main->activeChild());
    ASSERT_NE(heroEditor, nullptr);
    EXPECT_TRUE(heroEditor->frame()->rect().contains(
        QRect(heroEditor->mapTo(heroEditor->frame(), QPoint()), heroEditor->size())))
        << "the whole editor shows in its window";
    Picture(heroEditor->frame(), "tutorial-sprite.png");
    {
        const SpriteData& hero = project().File(project().FindByName("Hero")).Sprite;
        ASSERT_EQ(hero.actionCount, 2);
        EXPECT_EQ(hero.actionNames[0].Trimmed(), "Stand");
        EXPECT_EQ(hero.actionNames[1].Trimmed(), "Walk");
        std::string frames;
        for (const SpriteFrame& f : hero.frames)
            if (f.action != 0)
                frames += std::to_string(f.action) + ":" + f.tileName.Trimmed() + " ";
        EXPECT_EQ(frames, "1:HeroStand 2:HeroWalk1 2:HeroWalk2 ");
    }
    // Play shows the walk.
    const QString firstFrame = heroEditor->frameLabel()->text();
    QTest::mouseClick(heroEditor->playButton(), Qt::LeftButton);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return heroEditor->frameLabel()->text() != firstFrame; }, 3000));
    QTest::mouseClick(heroEditor->playButton(), Qt::LeftButton);
    newSprite("Coin", {{"Spin", {"Coin1", "Coin2"}}});
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("coins/Coin.spr")));

    // 4. The map: two screens wide, grass along y 84, the runner and three coins.
    trigger("mnuNewMap");
    activate();
    auto* map = qobject_cast<MapEditor*>(main->activeChild());
    ASSERT_NE(map, nullptr);
    saveAs("Meadow");
    main->activateChild(map);
    // A new map is 4 x 2 screens: two screens wide and one high is enough.
    click(map->button("cmdWidthMinus"));
    click(map->button("cmdWidthMinus"));
    click(map->button("cmdHeightMinus"));
    EXPECT_EQ(map->widthLabel()->text(), "2");
    EXPECT_EQ(map->heightLabel()->text(), "1");
    for (QLineEdit* box : {map->leftBox(), map->topBox()}) {
        box->selectAll();
        QTest::keyClicks(box, QStringLiteral("0"));
    }
    EXPECT_EQ(map->info().left, 0);
    EXPECT_EQ(map->info().top, 0);
    MapControl* control = map->control();
    ThumbnailSlot* grassSlot =
        slotNamed([map](int k) { return map->tileSlot(k); }, MapEditor::StripSlots, "Grass");
    ASSERT_NE(grassSlot, nullptr);
    for (int x = 0; x < 480; x += 16) {
        dragTo(control, TileMime, "Grass", QPoint(x, 84));
        QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(x, 84));  // puts the tile down
    }
    {
        const graphics::ScreenPicture& picture = control->picture();
        // The picture counts from 1: map row 84 is its row 85.
        for (int x : {1, 300, 480}) {
            EXPECT_EQ(picture.At(x, 85), ColorBlack) << x;
            EXPECT_EQ(picture.At(x, 90), ColorDarkGrey) << x;
            EXPECT_EQ(picture.At(x, 84), ColorEmpty) << x;
        }
    }
    auto placeSprite = [&](const QString& name, QPoint at) {
        ASSERT_NE(
            slotNamed([map](int k) { return map->spriteSlot(k); }, MapEditor::StripSlots, name),
            nullptr);
        dragTo(control, SpriteMime, name, at);
    };
    placeSprite("Hero", {16, 68});
    for (int x : {64, 112, 160}) placeSprite("Coin", {x, 72});
    // The first placement is renamed Player1 in the grid.
    QTableWidget* grid = map->grid();
    ASSERT_EQ(grid->item(0, 1)->text(), "Hero");
    EXPECT_EQ(grid->item(0, 4)->text(), "Stand");
    EXPECT_EQ(grid->item(3, 2)->text(), "160");
    const QPoint nameCell = grid->visualItemRect(grid->item(0, 0)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, nameCell);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, nameCell);
    auto* nameEdit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(nameEdit, nullptr) << "a double-click edits the name";
    nameEdit->selectAll();
    QTest::keyClicks(nameEdit, QStringLiteral("Player1"));
    QTest::keyClick(nameEdit, Qt::Key_Return);
    QApplication::processEvents();  // the grid takes the name after the key
    EXPECT_EQ(grid->item(0, 0)->text(), "Player1");
    Picture(map->frame(), "tutorial-map.png");
    trigger("mnuFileSaveFile");

    // 5. Tools > Loop Wizard, on the map Meadow; the module Play with the TI-89 arrows.
    withDialog<LoopWizardDialog>("mnuToolsLoopWizard", [&](LoopWizardDialog& d) {
        auto* mapCombo = d.findChild<QComboBox*>(QStringLiteral("mapCombo"));
        ASSERT_NE(mapCombo, nullptr);
        EXPECT_EQ(mapCombo->currentText(), "Meadow");
        auto* module = d.findChild<QLineEdit*>(QStringLiteral("newModText"));
        ASSERT_NE(module, nullptr);
        module->selectAll();
        QTest::keyClicks(module, QStringLiteral("Play"));
        d.findChild<QTabWidget*>()->setCurrentIndex(1);
        QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("cmdSelArrow89")),
                          Qt::LeftButton);
        Picture(&d, "tutorial-loop-wizard.png");
        QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("cmdGenerate")), Qt::LeftButton);
    });
    ModuleEditor* play = editorOf("Play");
    ASSERT_NE(play, nullptr) << "the wizard opens its module";
    EXPECT_EQ(main->activeChild(), play);
    EXPECT_NE(play->rtb()->text(play->caretLine()).indexOf("TO DO"), -1)
        << "the caret waits on the TO DO line";

    // The main procedure, typed over the first module's text; a first run shows the meadow
    // until ESC.
    ModuleEditor* mainModule = editorOf("Main");
    main->activateChild(mainModule);
    trigger("mnuEditSelectAll");
    paste(mainModule, code[0]);
    {
        SimulatorWindow* sim = buildAndRun();
        ASSERT_NE(sim, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Shades(sim->screenImage()) > 1; }, 5000))
            << "the meadow shows";
        EXPECT_TRUE(sim->isRunningProgram());
        QTest::keyPress(sim, Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !sim->isRunningProgram(); }, 5000))
            << "ESC ends the program";
        QTest::keyRelease(sim, Qt::Key_Escape);
    }

    // 6. The key tests LEFT and RIGHT filled in; the camera in place of the TO DO line.
    const int left = lineOf(play, "If KEY89_LEFT Then");
    const int rightEnd = lineOf(play, "EndIf", lineOf(play, "If KEY89_RIGHT Then"));
    ASSERT_GE(left, 0);
    ASSERT_GT(rightEnd, left);
    selectLines(play, left, rightEnd);
    paste(play, code[1]);
    const int todo = lineOf(play, "TO DO");
    ASSERT_GE(todo, 0);
    selectLines(play, todo, todo);
    paste(play, code[2]);

    // 7. The counters under Procedure Play, the coins after the camera, the loop's end.
    paste(play, code[4]);
    const int procedure = lineOf(play, "Procedure Play");
    play->rtb()->setCursorPosition(procedure + 1, 0);
    paste(play, code[3]);
    const int loopEnd = lineOf(play, "Loop While Not(KEY89_ESC)");
    ASSERT_GE(loopEnd, 0);
    selectLines(play, loopEnd, loopEnd);
    paste(play, QStringLiteral("\tLoop While Not(KEY89_ESC) And coins < 3\n"));

    // 8. Tools > HI-Scores Wizard with the score type Integer.
    withDialog<HiScoreWizardDialog>("mnuToolsHIScoresWizard", [&](HiScoreWizardDialog& d) {
        auto* type = d.findChild<QComboBox*>(QStringLiteral("Combo1"));
        ASSERT_NE(type, nullptr);
        type->setCurrentText(QStringLiteral("Integer"));
        QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("cmdCreate")), Qt::LeftButton);
    });
    ASSERT_NE(editorOf("HIScore"), nullptr);
    // AddNewScore Score typed under Play in MAIN.
    main->activateChild(mainModule);
    mainModule->rtb()->setCursorPosition(lineOf(mainModule, "\tPlay"), 0);
    press(Qt::Key_End);
    press(Qt::Key_Return);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("AddNewScore Score"));
    EXPECT_EQ(mainModule->rtb()->text(lineOf(mainModule, "AddNewScore")),
              "\tAddNewScore Score\r\n");

    // F3 on the Locate line of Play: the screen design window.
    main->activateChild(play);
    play->rtb()->setCursorPosition(lineOf(play, "Locate 1, 1, Score"), 2);
    press(Qt::Key_F3);
    bool design = false;
    for (ChildWindow* w : main->childWindows())
        design |= w->inherits("qor::studio::ScreenDesignWindow");
    EXPECT_TRUE(design) << "F3 opens the screen design window";

    // 9. Run > Start (F9): the build, then the TI-89 program in the simulator window.
    SimulatorWindow* sim = buildAndRun();
    ASSERT_NE(sim, nullptr);
    for (const char* file : {"coins.89z", "coins.9xz", "Meadow.89z", "Meadow.9xz"})
        EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("coins/") + file))) << file;
    ASSERT_NE(sim->calculator(), nullptr);
    std::string trace;
    sim->calculator()->SetTrace([&](const std::string& line) { trace += line + '\n'; });
    auto traced = [&](const std::string& text) { return trace.find(text) != std::string::npos; };
    auto tail = [&] {
        std::string out;
        for (std::size_t at = trace.find("\"30\""), end; at < trace.size(); at = end + 1) {
            end = trace.find('\n', at);
            const std::string line = trace.substr(at, end - at);
            if (line.rfind("DrawStr", 0) == 0 || line.rfind("ngetchx", 0) == 0) out += line + '\n';
        }
        return out;
    };
    main->activateChild(sim);
    sim->setFocus();
    QTest::qWait(500);
    const QImage before = sim->screenImage();
    // The right arrow held: the runner walks, the camera follows, the coins go one by one.
    QTest::keyPress(sim, Qt::Key_Right);
    ASSERT_TRUE(QTest::qWaitFor([&] { return traced("DrawStr 1 1 \"10\" 4"); }, 20000)) << tail();
    EXPECT_NE(sim->screenImage(), before) << "the runner moved";
    // A short stop after the second coin, for the picture of the page.
    ASSERT_TRUE(QTest::qWaitFor([&] { return traced("DrawStr 1 1 \"20\" 4"); }, 20000)) << tail();
    QTest::keyRelease(sim, Qt::Key_Right);
    QTest::qWait(300);
    Picture(sim->screenImage(), "tutorial-play.png");
    QTest::keyPress(sim, Qt::Key_Right);
    ASSERT_TRUE(QTest::qWaitFor([&] { return traced("DrawStr 1 1 \"30\" 4"); }, 20000)) << tail();
    QTest::keyRelease(sim, Qt::Key_Right);
    // The game is over. The message stays until ENTER, however many arrow presses the held key
    // left in the key buffer; then the high-score table asks a name.
    ASSERT_TRUE(QTest::qWaitFor([&] { return traced("Congratulations"); }, 10000)) << tail();
    QTest::qWait(500);
    EXPECT_FALSE(traced("Please enter your name")) << "keys left from the game skipped it";
    QTest::keyClick(sim, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return traced("Please enter your name"); }, 10000)) << tail();
    QTest::keyClicks(sim, QStringLiteral("Bo"));
    QTest::keyClick(sim, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return traced("DrawStr 2 16 \"Bo\" 1"); }, 10000)) << tail();
    Picture(sim->screenImage(), "tutorial-table.png");
}

}  // namespace
}  // namespace qor::studio::test
