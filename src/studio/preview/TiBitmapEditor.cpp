// The TI-bitmap window: loading, the model options, the history, the edit commands, Get Tile and
// the commands it adds to the main window.
#include "studio/preview/TiBitmapEditor.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "studio/app/QtUserInterface.h"
#include "studio/editors/BitmapImportDialog.h"
#include "studio/editors/ToolBox.h"
#include "studio/preview/Screen.h"
#include "studio/workspace/EditorRegistry.h"
#include "studio/workspace/MainWindow.h"
#include "studio/workspace/ProjectExplorer.h"

namespace qor::studio {

namespace {

// Milliseconds the constructor waits before TiBitmapYukle, so the bitmap loads from the event loop
// after the window has been added.
constexpr int kLoadDelay = 10;

ToolBox& Toolbox(MainWindow& main) { return *ToolBox::of(main); }

// Tools > Get Tile and its three sizes belong to this window.
void EnableGetTile(MainWindow& main, bool on) {
    // The submenu is found by the object name AddGetTileMenu gives it; before that menu exists
    // this does nothing. The submenu and each of its size actions are switched together.
    if (auto* m = main.findChild<QMenu*>(QStringLiteral("mnuGetTile"))) {
        m->setEnabled(on);
        for (QAction* a : m->actions()) a->setEnabled(on);
    }
}

}  // namespace

TiBitmapEditor::TiBitmapEditor(MainWindow* main, int fileNumber)
    : ChildWindow(main), fileNumber_(fileNumber), document_(main->project(), fileNumber) {
    setObjectName(QStringLiteral("frmScreen"));
    option1_ = new QRadioButton(tr("TI89"), this);
    option1_->setObjectName(QStringLiteral("Option1"));
    option2_ = new QRadioButton(tr("TI92+ / V200"), this);
    option2_->setObjectName(QStringLiteral("Option2"));
    // TI89 and the large view are the defaults until a loaded bitmap's size picks the model.
    option1_->setChecked(true);
    largeView_ = new QCheckBox(tr("Large View"), this);
    largeView_->setObjectName(QStringLiteral("chkLarge"));
    largeView_->setChecked(true);
    // A thin frame shows where the calculator screen ends on a white window.
    auto* border = new QFrame(this);
    border->setFrameShape(QFrame::Box);
    auto* borderLayout = new QVBoxLayout(border);
    borderLayout->setContentsMargins(1, 1, 1, 1);
    screen1_ = new Screen(border);
    borderLayout->addWidget(screen1_);
    // The screen reads the current tool and colour through these callbacks, so it holds no link to
    // the toolbox itself.
    screen1_->setToolSource([main] { return static_cast<int>(Toolbox(*main).currentTool()); },
                            [main] { return Toolbox(*main).currentColor(); });

    auto* options = new QHBoxLayout;
    options->addWidget(option1_);
    options->addWidget(option2_);
    options->addStretch();
    options->addWidget(largeView_);
    auto* layout = new QVBoxLayout(this);
    // With a fixed size constraint the window takes the size of its contents, which is what
    // Ayarla's adjustSize fits to.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addLayout(options);
    layout->addWidget(border, 0, Qt::AlignLeft | Qt::AlignTop);

    // Only option1_ is watched: the two radio buttons are exclusive, so any change of model
    // toggles it.
    connect(option1_, &QRadioButton::toggled, this, [this](bool) { onModelChosen(); });
    connect(largeView_, &QCheckBox::toggled, this, [this] { Ayarla(); });
    connect(screen1_, &Screen::Change, this, &TiBitmapEditor::onChange);
    connect(screen1_, &Screen::selectionChanged, this, &TiBitmapEditor::updateSelectionCommands);
    connect(screen1_, &Screen::mouseAt, this,
            [main](int x, int y) { main->status(2, Screen::coordinateText(x, y)); });
    connect(screen1_, &Screen::toolSwitchRequested, this,
            [main](int tool) { Toolbox(*main).ToolSelect(tool); });
    Toolbox(*main).installShortcuts(this, false);

    // Sizes the window before it is shown; the bitmap load is deferred by kLoadDelay, and only for
    // a real file (number not 0).
    Ayarla();
    loadTimer_.setSingleShot(true);
    loadTimer_.setInterval(kLoadDelay);
    connect(&loadTimer_, &QTimer::timeout, this, &TiBitmapEditor::TiBitmapYukle);
    if (fileNumber_ != 0) loadTimer_.start();
}

// Stopping the timer keeps a direct call from being followed by a second load. With no bitmap
// nothing is loaded. loading_ stays set while the options change, so onModelChosen does not treat
// the setChecked below as the user's choice.
void TiBitmapEditor::TiBitmapYukle() {
    loadTimer_.stop();
    const TiBitmapData* b = document_.Bitmap();
    if (!b) return;
    loading_ = true;
    screen1_->Clear();
    setCaption(ToQ(mainWindow()->project().File(fileNumber_).Name));
    screen1_->PutBitmap(*b, 1, 1);
    document_.Load();
    // A bitmap up to 160 x 100 is shown as TI89, a wider or taller one as TI92+: 160 x 100 picks
    // TI89, while 161 x 100 or 160 x 101 picks TI92+.
    const bool small = b->height <= 100 && b->width <= 160;
    (small ? option1_ : option2_)->setChecked(true);
    Ayarla();
    loading_ = false;
    loaded_ = true;
    Toolbox(*mainWindow()).showToolbox();
    if (mainWindow()->activeChild() == this) activated();  // the caption changed
}

// Calc size 0 is TI89 and 1 the other model; view size 1 is large. adjustSize runs on the widget
// first and then on its MDI frame, so the frame fits the widget's new size.
void TiBitmapEditor::Ayarla() {
    screen1_->setCalcSize(option1_->isChecked() ? 0 : 1);
    screen1_->setViewSize(largeView_->isChecked() ? 1 : 0);
    adjustSize();
    if (QMdiSubWindow* f = frame()) f->adjustSize();
}

// A model chosen by the user makes the bitmap that size; the hidden pixels stay in the slot.
void TiBitmapEditor::onModelChosen() {
    // The window is resized in every case, but only a choice made after loading, and not during
    // it, changes the document's model; the default check and the load's own check leave the
    // bitmap alone.
    Ayarla();
    if (loading_ || !loaded_) return;
    document_.ChooseModel(option1_->isChecked());
}

void TiBitmapEditor::onChange() {
    // Changes on the slave, which has no bitmap, are ignored; otherwise the screen's scratch
    // picture goes into the document and Undo and Redo are refreshed.
    if (!document_.Bitmap()) return;
    document_.PictureChanged(screen1_->bitmapScratch());
    updateUndoRedo();
}

// Undo and Redo put the history's picture back; the bitmap keeps its own width and height.
void TiBitmapEditor::showHistoryEntry(const TiBitmapData* entry) {
    // A null entry, with nothing to undo or redo, leaves the screen as it is. The selection is
    // stopped first, and the copy is set to ScreenWidth x ScreenHeight, so the whole stored
    // picture is put back whatever the model size.
    if (!entry) return;
    screen1_->SelecDurdur();
    TiBitmapData shown = *entry;
    shown.width = ScreenWidth;
    shown.height = ScreenHeight;
    screen1_->PutBitmap(shown, 1, 1);
    updateUndoRedo();
}

void TiBitmapEditor::Undo() {
    if (fileNumber_ != 0) showHistoryEntry(document_.Undo());
}

void TiBitmapEditor::Redo() {
    if (fileNumber_ != 0) showHistoryEntry(document_.Redo());
}

void TiBitmapEditor::updateUndoRedo() { commandStateChanged(); }

std::optional<CommandState> TiBitmapEditor::commandState(EditCommand c) const {
    // The slave has every command disabled. Cut and Copy need a selection and Paste a clipboard
    // with an area, while SelectAll is always on.
    if (fileNumber_ == 0) return CommandState{false, {}};
    switch (c) {
        case EditCommand::Cut:
        case EditCommand::Copy:
            return CommandState{screen1_->selectVar(), {}};
        case EditCommand::Paste:
            return CommandState{Screen::selectionClipboard().HasArea(), {}};
        case EditCommand::Undo:
            return CommandState{history().CanUndo(), {}};
        case EditCommand::Redo:
            return CommandState{history().CanRedo(), {}};
        case EditCommand::SelectAll:
            return CommandState{true, {}};
    }
    // Reached only for a command value outside the cases above.
    return std::nullopt;
}

void TiBitmapEditor::Cut() {
    if (fileNumber_ == 0) return;
    // Cut and Copy share Screen::Copy, with the flag choosing the cut. Command states are
    // refreshed afterwards, since the clipboard may have changed.
    screen1_->Copy(true);
    commandStateChanged();
}

void TiBitmapEditor::Copy() {
    if (fileNumber_ == 0) return;
    screen1_->Copy(false);
    commandStateChanged();
}

void TiBitmapEditor::Paste() {
    // Pasting selects the move tool before the screen starts placing the clipboard, then gives the
    // screen focus.
    if (fileNumber_ == 0 || !Screen::selectionClipboard().HasArea()) return;
    Toolbox(*mainWindow()).ToolSelect(graphics::ToolMove);
    screen1_->PastingYap();
    screen1_->setFocus();
}

void TiBitmapEditor::SelectAll() {
    if (fileNumber_ != 0) screen1_->SelectAll();
}

void TiBitmapEditor::updateSelectionCommands(bool selecting) {
    // Only the active window updates the shared edit commands and Get Tile, so a selection in a
    // window behind it does not enable them.
    if (mainWindow()->activeChild() != this) return;
    commandStateChanged();
    EnableGetTile(*mainWindow(), selecting);
}

void TiBitmapEditor::activated() {
    MainWindow& main = *mainWindow();
    // The toolbox is retargeted only if it already exists; activation does not create one.
    if (ToolBox* box = ToolBox::existing(main)) box->setTarget(this);
    EnableGetTile(main, screen1_->selectVar());
    main.status(1, tr("Editing ") + caption());
    main.status(2, QString());
}

void TiBitmapEditor::deactivated() {
    MainWindow& main = *mainWindow();
    EnableGetTile(main, false);
}

// The tile is taken from the screen first. If no entry is free (FreeEntry returns 0), the tile is
// dropped, but the explorer and the tile lists are refreshed either way.
void TiBitmapEditor::GetTile(int size) {
    MainWindow& main = *mainWindow();
    Project& project = main.project();
    const TileData tile = screen1_->GetTile(size);
    const int n = project.FreeEntry();
    if (n != 0) {
        ProjectFile& f = project.File(n);
        // The entry is reset before it is filled, so no field of a former file remains, and the
        // tile takes the new file's name.
        f = ProjectFile{};
        f.Name = project.NewName(NameKind::Tile);
        f.Kind = FileKind::Tile;
        f.Tile = tile;
        f.Tile.name = f.Name;
        main.openEditor(n);
    }
    main.explorer()->Update();
    main.refreshTileLists();
}

void TiBitmapEditor::discardChanges() {
    if (fileNumber_ == 0) return;
    // A pending paste or move goes with the rest, so closing does not place it.
    screen1_->picture() = graphics::ScreenPicture();
    // A failed Status from Discard is shown as a warning, but the screen is still redrawn at full
    // screen size from whatever bitmap the document then holds.
    const Status restored = document_.Discard();
    if (!restored) mainWindow()->userInterface().MsgBox(restored.Message(), MessageIcon::Warning);
    if (const TiBitmapData* b = document_.Bitmap()) {
        TiBitmapData shown = *b;
        shown.width = ScreenWidth;
        shown.height = ScreenHeight;
        screen1_->PutBitmap(shown, 1, 1);
    }
    Ayarla();
    updateUndoRedo();
    updateModifiedMark();
}

void TiBitmapEditor::closeEvent(QCloseEvent* e) {
    MainWindow& main = *mainWindow();
    screen1_->SelecDurdur();
    // Only a file number from 1 to MaxFiles marks a project entry closed, so the slave (0) changes
    // nothing. The close is always accepted, and the toolbox is hidden unless other editors remain
    // open.
    if (fileNumber_ >= 1 && fileNumber_ <= MaxFiles)
        main.project().File(fileNumber_).IsOpen = false;
    deactivated();
    e->accept();
    ToolBox::hideUnlessEditorsOpen(main);
}

// ---- Commands ----

TiBitmapEditor* NewTiBitmap(MainWindow& main) {
    // Gives up when there is no free entry or no free pool slot. The entry is written only after
    // both have been found, so a full pool leaves the project as it was.
    Project& project = main.project();
    const int n = project.FreeEntry();
    if (n == 0) {
        main.explorer()->Update();
        return nullptr;
    }
    const int slotNumber = project.FreeBitmapSlot();
    if (slotNumber == 0) {
        main.userInterface().MsgBox(Project::PoolFullMessage);
        return nullptr;
    }
    ProjectFile& f = project.File(n);
    f = ProjectFile{};
    f.Name = project.NewName(NameKind::TiBitmap);
    f.Kind = FileKind::TiBitmap;
    // Link holds the pool slot number, narrowed to int16_t.
    f.Link = static_cast<int16_t>(slotNumber);
    TiBitmapData& b = project.Bitmap(slotNumber);
    b = TiBitmapData{};
    b.width = 160;
    b.height = 100;
    auto* w = new TiBitmapEditor(&main, n);
    main.addChild(w, ToQ(f.Name));
    f.IsOpen = true;
    main.activateChild(w);
    main.explorer()->Update();
    main.refreshTileLists();
    return w;
}

namespace {

// Matches the title together with its & mnemonic, unlike ToolsMenu in SendCommand, which strips it
// before comparing.
QMenu* MenuTitled(MainWindow& main, const QString& title) {
    for (QAction* a : main.menuBar()->actions())
        if (a->menu() && a->text() == title) return a->menu();
    return nullptr;
}

QAction* AddAction(MainWindow& main, QMenu* menu, const char* name, const QString& text,
                   const QKeySequence& key, std::function<void()> fn) {
    auto* a = new QAction(text, &main);
    a->setObjectName(QString::fromLatin1(name));
    if (!key.isEmpty()) a->setShortcut(key);
    QObject::connect(a, &QAction::triggered, &main, std::move(fn));
    if (menu) menu->addAction(a);
    return a;
}

void AddGetTileMenu(MainWindow& main, QMenu* tools) {
    auto* getTile = new QMenu(QObject::tr("Get Tile"), &main);
    getTile->setObjectName(QStringLiteral("mnuGetTile"));
    for (const auto& [name, text, size] :
         {std::tuple{"mnuGetTile8", "8x8", 8}, std::tuple{"mnuGetTile16", "16x16", 16},
          std::tuple{"mnuGetTile32", "32x32", 32}}) {
        // s is a plain copy of the structured binding, captured by value so each action keeps its
        // own size; the action calls GetTile only when the active child is a TI-bitmap window.
        const int s = size;
        AddAction(main, getTile, name, QString::fromLatin1(text), {}, [&main, s] {
            if (auto* w = qobject_cast<TiBitmapEditor*>(main.activeChild())) w->GetTile(s);
        });
    }
    if (tools) tools->addMenu(getTile);
    // Get Tile starts disabled; activating a TI-bitmap window that has a selection enables it.
    EnableGetTile(main, false);
}

}  // namespace

void RegisterScreenEditor(MainWindow& main) {
    // A TiBitmap opened from the project starts with the caption Preview; TiBitmapYukle later
    // replaces it with the file's name.
    RegisterEditor(FileKind::TiBitmap, [](MainWindow& m, int fileNumber) -> ChildWindow* {
        auto* w = new TiBitmapEditor(&m, fileNumber);
        m.addChild(w, QObject::tr("Preview"));
        return w;
    });
    QAction* newBitmap =
        AddAction(main, main.findChild<QMenu*>(QStringLiteral("mnuFileNew")), "mnuNewTiBitmap",
                  QObject::tr("TiBitmap"), QKeySequence(Qt::CTRL | Qt::Key_B),
                  [&main] { NewTiBitmap(main); });
    // The drop-down menu of the New tool button gets the same action, when both the button and its
    // menu exist.
    if (auto* button = main.findChild<QToolButton*>(QStringLiteral("New"));
        button && button->menu())
        button->menu()->addAction(newBitmap);
    QMenu* tools = MenuTitled(main, QObject::tr("&Tools"));
    AddAction(main, tools, "mnuToolsImportBitmap", QObject::tr("Import bitmap"), {},
              [&main] { BitmapImportDialog::run(main); });
    AddGetTileMenu(main, tools);
}

}  // namespace qor::studio
