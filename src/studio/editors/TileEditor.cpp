// The tile editor window and the tile commands of the main window.
#include "studio/editors/TileEditor.h"

#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/graphics/TileImage.h"
#include "core/project/FileIO.h"
#include "studio/app/QtUserInterface.h"
#include "studio/editors/ShadeDialog.h"
#include "studio/editors/TileControl.h"
#include "studio/editors/ToolBox.h"
#include "studio/workspace/EditorRegistry.h"
#include "studio/workspace/MainWindow.h"
#include "studio/workspace/ProjectExplorer.h"

namespace qor::studio {
namespace {

using graphics::MouseButton;

// Sizes offered by the strip, in the same order as sizes_; sizeButton relies on that order to map
// a size back to its button.
constexpr int SizeChoices[3] = {8, 16, 32};

// Left takes priority when both buttons are held during a drag; any other button combination
// reaches the model as None.
MouseButton ButtonOf(Qt::MouseButtons b) {
    if (b & Qt::LeftButton) return MouseButton::Left;
    if (b & Qt::RightButton) return MouseButton::Right;
    return MouseButton::None;
}

// Calls fn on double-clicks of the watched widget.
class DoubleClickFilter : public QObject {
public:
    DoubleClickFilter(QObject* parent, std::function<void()> fn)
        : QObject(parent), fn_(std::move(fn)) {}
    bool eventFilter(QObject*, QEvent* e) override {
        // Only double-clicks are consumed, and returning true keeps them from the button. Single
        // clicks pass through and do nothing, so clearing needs a deliberate double-click.
        if (e->type() != QEvent::MouseButtonDblClick) return false;
        fn_();
        return true;
    }

private:
    std::function<void()> fn_;
};

// The menu is found by object name on each call; before AddTileMenu has run this returns null, and
// SetTileCommandsEnabled then does nothing.
QMenu* TileMenu(MainWindow& main) { return main.findChild<QMenu*>(QStringLiteral("mnuTile")); }

void SetTileCommandsEnabled(MainWindow& main, bool on) {
    if (QMenu* m = TileMenu(main)) m->menuAction()->setEnabled(on);
}

}  // namespace

TileEditor::TileEditor(MainWindow* main) : ChildWindow(main), model_(main->project()) {
    setObjectName(QStringLiteral("frmTile"));
    control_ = new TileControl(this);
    control_->setFocusPolicy(Qt::StrongFocus);
    // With the control as focus proxy, focusing the window gives the keyboard to the control,
    // inside the window where the toolbox shortcuts are active.
    setFocusProxy(control_);
    // buildStrip creates the window's QVBoxLayout, which the following qobject_cast fetches, so it
    // must run first; the control then goes below the strip with stretch 1 and takes the remaining
    // space.
    buildStrip();
    auto* layout = qobject_cast<QVBoxLayout*>(this->layout());
    layout->addWidget(control_, 1);

    // Presses and drags go straight to the model with the toolbox's shared state; afterChange
    // repaints only when the model reports a change.
    connect(control_, &TileControl::mouseDown, this,
            [this](int x, int y, Qt::MouseButton b, Qt::KeyboardModifiers) {
                afterChange(model_.MouseDown(x, y, ButtonOf(b), toolbox().state()));
            });
    connect(control_, &TileControl::mouseMove, this,
            [this](int x, int y, Qt::MouseButtons b, Qt::KeyboardModifiers) {
                afterChange(model_.MouseMove(x, y, ButtonOf(b), toolbox().state()));
            });
    connect(control_, &TileControl::mouseUp, this,
            [this](int, int, Qt::MouseButton, Qt::KeyboardModifiers) {
                // Comparing the history position before and after MouseUp shows whether the stroke
                // was recorded as an undo step; only then are the tile lists and the undo/redo
                // states refreshed.
                const int before = model_.HistoryPosition();
                model_.MouseUp();
                if (model_.HistoryPosition() == before) return;
                mainWindow()->refreshTileLists();
                updateUndoRedo();
            });

    ToolBox& box = toolbox();
    // toolbox() creates the dock on first use; passing true also installs the transform keys,
    // which the tile editor gets.
    box.installShortcuts(this, true);
    box.showToolbox();
    // The window starts on a fresh tile; openEntry or startNewEntry later gives it its entry.
    model_.StartNew();
    showModelTile();
    // Twips are converted to pixels with integer division; the height gets an extra 60 pixels on
    // top of the square width.
    resize(5000 / TwipsPerPixel, 5000 / TwipsPerPixel + 60);
}

void TileEditor::buildStrip() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* strip = new QHBoxLayout;
    strip->setSpacing(2);
    // Auto-exclusive checkable buttons with the same parent uncheck each other; a click calls
    // setTileSize, and showModelTile checks the button that matches the model's size.
    for (int i = 0; i < 3; ++i) {
        const int s = SizeChoices[i];
        auto* b = new QToolButton(this);
        b->setObjectName(QStringLiteral("size%1").arg(s));
        b->setText(QString::number(s));
        b->setToolTip(QStringLiteral("%1x%1 Tile").arg(s));
        b->setCheckable(true);
        b->setAutoExclusive(true);
        // NoFocus keeps strip clicks from taking the keyboard away from the tile control.
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QToolButton::clicked, this, [this, s] { setTileSize(s); });
        sizes_[i] = b;
        strip->addWidget(b);
    }
    grid_ = new QCheckBox(tr("Grid"), this);
    grid_->setObjectName(QStringLiteral("gril_check"));
    grid_->setChecked(true);
    grid_->setFocusPolicy(Qt::NoFocus);
    // The grid option drives the control directly and never touches the model; it starts checked,
    // matching the control's own default.
    connect(grid_, &QCheckBox::toggled, control_, &TileControl::setQuadrillage);
    strip->addSpacing(8);
    strip->addWidget(grid_);
    strip->addStretch(1);
    clear_ = new QToolButton(this);
    clear_->setObjectName(QStringLiteral("ClearImage"));
    clear_->setIcon(style()->standardIcon(QStyle::SP_DialogResetButton));
    clear_->setToolTip(tr("DoubleClick to clear tile"));
    clear_->setAutoRaise(true);
    clear_->setFocusPolicy(Qt::NoFocus);
    // The filter is parented to clear_, so it is destroyed with the button.
    clear_->installEventFilter(new DoubleClickFilter(clear_, [this] { ClearMyTile(); }));
    import_ = new QToolButton(this);
    import_->setObjectName(QStringLiteral("ImportPicture"));
    import_->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    import_->setToolTip(tr("Import a PNG picture (8x8, 16x16 or 32x32)"));
    export_ = new QToolButton(this);
    export_->setObjectName(QStringLiteral("ExportPicture"));
    export_->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    export_->setToolTip(tr("Export as a PNG picture"));
    for (QToolButton* b : {import_, export_}) {
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        strip->addWidget(b);
    }
    connect(import_, &QToolButton::clicked, this, [this] {
        // An empty path means the dialog was cancelled, and nothing is imported.
        const QString path = QFileDialog::getOpenFileName(this, tr("Import picture"), QString(),
                                                          tr("Pictures (*.png *.bmp *.gif *.jpg)"));
        if (!path.isEmpty()) importPicture(path);
    });
    connect(export_, &QToolButton::clicked, this, [this] {
        // The suggested name is the caption plus .png; setDefaultSuffix adds .png when the user
        // types a name without a suffix.
        QFileDialog dialog(this, tr("Export picture"), caption() + QStringLiteral(".png"),
                           tr("PNG picture (*.png)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("png"));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            exportPicture(dialog.selectedFiles().first());
    });
    // Added after import and export, so the clear button sits last in the strip.
    strip->addWidget(clear_);
    layout->addLayout(strip);
}

// ToolBox::of creates and docks the toolbox when none exists, so the dereference always has a
// target.
ToolBox& TileEditor::toolbox() { return *ToolBox::of(*mainWindow()); }

// Returns null for any size other than 8, 16 or 32.
QToolButton* TileEditor::sizeButton(int size) const {
    for (int i = 0; i < 3; ++i)
        if (SizeChoices[i] == size) return sizes_[i];
    return nullptr;
}

void TileEditor::showModelTile() {
    control_->showTile(model_.Tile());
    // A model size with no button leaves the previously checked size button as it is.
    if (QToolButton* b = sizeButton(model_.Tile().size)) b->setChecked(true);
}

// The file number is set before Load so the model is tied to its entry when the tile arrives; the
// undo/redo commands are then refreshed.
void TileEditor::openEntry(int fileNumber) {
    model_.SetFileNumber(fileNumber);
    model_.Load(mainWindow()->project().File(fileNumber).Tile);
    showModelTile();
    updateUndoRedo();
}

// Unlike openEntry, this does not refresh the command states.
void TileEditor::startNewEntry(int fileNumber) {
    model_.SetFileNumber(fileNumber);
    model_.StartNew();
    showModelTile();
}

void TileEditor::afterChange(bool changed) {
    if (!changed) return;
    // Only the pixels go to the control, which keeps its size, and the size buttons are left
    // untouched on each mouse move.
    control_->PutTile(model_.Tile());
}

// Unlike replaceTile, this refreshes neither the tile lists nor the undo/redo states.
void TileEditor::PutTile(const TileData& tile) {
    model_.PutTile(tile);
    showModelTile();
}

// The tile lists are refreshed so other views show the recorded tile.
void TileEditor::MakeEnr() {
    model_.MakeEnr();
    mainWindow()->refreshTileLists();
    updateUndoRedo();
}

void TileEditor::replaceTile(const TileData& tile) {
    model_.Replace(tile);
    showModelTile();
    mainWindow()->refreshTileLists();
    updateUndoRedo();
}

void TileEditor::applyTransform(graphics::TileTransform t) {
    model_.Apply(t);
    showModelTile();
    mainWindow()->refreshTileLists();
    updateUndoRedo();
}

// Unlike the other tile changes here, a size change does not refresh the undo/redo states.
void TileEditor::setTileSize(int size) {
    model_.SetSize(static_cast<int16_t>(size));
    showModelTile();
    mainWindow()->refreshTileLists();
}

void TileEditor::ClearMyTile() {
    model_.Clear();
    showModelTile();
    mainWindow()->refreshTileLists();
    updateUndoRedo();
}

bool TileEditor::importPicture(const QString& path) {
    // Conversion to RGBA8888 gives four bytes per pixel in R, G, B, A order, which the copy below
    // relies on; an unreadable file gives a null image.
    const QImage image = QImage(path).convertToFormat(QImage::Format_RGBA8888);
    UserInterface& ui = mainWindow()->userInterface();
    if (image.isNull()) {
        ui.MsgBox("Cannot read the picture " + path.toStdString(), MessageIcon::Error, "QOR");
        return false;
    }
    graphics::RgbaPicture picture{image.width(), image.height(), {}};
    // Rows are copied one scanline at a time because a QImage line may be padded beyond width*4
    // bytes; the copy packs them tightly, so a 16x16 picture yields 16 rows of 64 bytes, 1024
    // bytes in all.
    for (int y = 0; y < image.height(); ++y)
        picture.bytes.insert(picture.bytes.end(), image.constScanLine(y),
                             image.constScanLine(y) + image.width() * 4);
    // TileFromPicture decides which pictures are acceptable; when it refuses, its message is shown
    // and the current tile is left unchanged.
    const Result<TileData> tile = graphics::TileFromPicture(picture);
    if (!tile) {
        ui.MsgBox(tile.Message(), MessageIcon::Warning, "QOR");
        return false;
    }
    replaceTile(*tile);
    return true;
}

bool TileEditor::exportPicture(const QString& path) {
    const graphics::RgbaPicture p = graphics::PictureOfTile(model_.Tile());
    // The QImage wraps p.bytes without copying them, so p must live until the save below, which it
    // does as a local.
    const QImage image(p.bytes.data(), p.width, p.height, p.width * 4, QImage::Format_RGBA8888);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The PNG is encoded into memory first, so the file is written only after encoding has
    // succeeded.
    buffer.open(QIODevice::WriteOnly);
    const bool encoded = image.save(&buffer, "PNG");
    const auto error =
        encoded ? WriteFileAtomic(path.toStdString(), bytes.toStdString()) : std::nullopt;
    if (!encoded || error) {
        mainWindow()->userInterface().MsgBox(
            "Cannot write " + path.toStdString() + (error ? ": " + error->description : ""),
            MessageIcon::Error, "QOR");
        return false;
    }
    return true;
}

// Only these four commands are routed to this window; commandState still answers Cut and
// SelectAll, as disabled.
bool TileEditor::handles(EditCommand c) const {
    return c == EditCommand::Undo || c == EditCommand::Redo || c == EditCommand::Copy ||
           c == EditCommand::Paste;
}

void TileEditor::Undo() {
    // The view and the lists change only when the model actually moves in its history; the
    // undo/redo states are refreshed either way.
    if (model_.Undo()) {
        showModelTile();
        mainWindow()->refreshTileLists();
    }
    updateUndoRedo();
}

void TileEditor::Redo() {
    if (model_.Redo()) {
        showModelTile();
        mainWindow()->refreshTileLists();
    }
    updateUndoRedo();
}

void TileEditor::Copy() {
    // The clipboard lives in the toolbox's shared state, so any tile editor can paste from it;
    // commandStateChanged lets Paste become enabled.
    toolbox().state().TileClipboard = model_.Tile();
    commandStateChanged();
}

std::optional<CommandState> TileEditor::commandState(EditCommand c) const {
    // existing rather than of, because this const query must not create the dock; without a
    // toolbox, Paste is disabled.
    ToolBox* box = ToolBox::existing(*mainWindow());
    switch (c) {
        case EditCommand::Copy:
            return CommandState{true, tr("Copy Tile")};
        case EditCommand::Paste:
            return CommandState{box && box->state().HasClipboardTile(), tr("Paste Tile")};
        case EditCommand::Undo:
            return CommandState{model_.CanUndo(), {}};
        case EditCommand::Redo:
            return CommandState{model_.CanRedo(), {}};
        case EditCommand::Cut:
        case EditCommand::SelectAll:
            return CommandState{false, {}};
    }
    // Reached only for a command value outside the listed cases.
    return std::nullopt;
}

void TileEditor::Paste() {
    const TileData& clip = toolbox().state().TileClipboard;
    // A size of 0 marks an empty clipboard, and nothing is pasted.
    if (clip.size == 0) return;
    replaceTile(clip);
}

TileEditor* TileEditor::TileDupl() {
    MainWindow& main = *mainWindow();
    // The copy is taken by value before the new window is opened and activated.
    const TileData copy = model_.Tile();
    TileEditor* w = OpenNewTileWindow(main);
    Project& p = main.project();
    // FreeEntry returns 0 when no entry is free; the new window then stays open without an entry,
    // and the copied tile is not kept.
    const int n = p.FreeEntry();
    if (n != 0) {
        ProjectFile& f = p.File(n);
        f.FullPath.clear();
        f.Name = w->caption().toStdString();
        f.IsOpen = true;
        f.Kind = FileKind::Tile;
        f.Saved = false;
        f.Tile = copy;
        // The tile's name follows the entry name, which is the caption OpenNewTileWindow gave the
        // new window.
        f.Tile.name = f.Name;
        w->model_.SetFileNumber(n);
        w->model_.Load(copy);
        w->model_.StoreInEntry(true);
        w->showModelTile();
    }
    // The explorer and the tile lists are refreshed even when no entry was taken.
    main.explorer()->Update();
    main.refreshTileLists();
    return w;
}

void TileEditor::updateUndoRedo() { commandStateChanged(); }

void TileEditor::activated() {
    MainWindow& main = *mainWindow();
    ToolBox& box = toolbox();
    // The active tile editor becomes the toolbox target, so the transform buttons and
    // ShadeActiveTile act on it.
    box.setTarget(this);
    SetTileCommandsEnabled(main, true);
    main.status(1, QStringLiteral("Editing ") + caption());
    main.status(2, QString());
}

void TileEditor::deactivated() {
    MainWindow& main = *mainWindow();
    // KiminIcin rewrites the toolbox title from its current target; the target itself is not
    // cleared on deactivation.
    if (ToolBox* box = ToolBox::existing(main)) box->KiminIcin();
    SetTileCommandsEnabled(main, false);
}

void TileEditor::discardChanges() {
    const Status restored = model_.Discard();
    // A failed restore is reported as a warning, but the view, lists, commands and modified mark
    // are still refreshed from whatever the model now holds.
    if (!restored) mainWindow()->userInterface().MsgBox(restored.Message(), MessageIcon::Warning);
    showModelTile();
    mainWindow()->refreshTileLists();
    updateUndoRedo();
    updateModifiedMark();
}

void TileEditor::closeEvent(QCloseEvent* e) {
    MainWindow& main = *mainWindow();
    const int n = model_.FileNumber();
    // The entry may be gone already (a new project closes its windows after freeing them).
    if (n != 0 && !main.project().File(n).IsFree()) {
        // The tile is stored before the entry is marked closed.
        model_.StoreInEntry(false);
        main.project().File(n).IsOpen = false;
    }
    if (ToolBox* box = ToolBox::existing(main)) {
        // The target is cleared only when it is this window, so closing a background editor leaves
        // another editor's target in place.
        if (box->target() == this) box->setTarget(nullptr);
        // This runs after IsOpen was cleared above, so this window no longer counts as an open
        // tile entry when deciding whether to hide the toolbox.
        ToolBox::hideUnlessEditorsOpen(main);
    }
    e->accept();
}

// ---- Commands ----

TileEditor* OpenNewTileWindow(MainWindow& main) {
    auto* w = new TileEditor(&main);
    // The caption comes from the project's name generator for tiles; no project entry is taken
    // here.
    main.addChild(w, ToQ(main.project().NewName(NameKind::Tile)));
    main.activateChild(w);
    return w;
}

TileEditor* NewTile(MainWindow& main) {
    TileEditor* w = OpenNewTileWindow(main);
    Project& p = main.project();
    // With no free entry, the window stays open without an entry, as in TileDupl.
    if (const int n = p.FreeEntry(); n != 0) {
        ProjectFile& f = p.File(n);
        f.FullPath.clear();
        f.Name = w->caption().toStdString();
        f.IsOpen = true;
        f.Kind = FileKind::Tile;
        f.Tile.name = f.Name;
        f.Modified = false;
        f.Saved = false;
        // The entry is filled in before startNewEntry, so the model is tied to a complete entry.
        w->startNewEntry(n);
    }
    main.explorer()->Update();
    main.refreshTileLists();
    return w;
}

void ShadeActiveTile(MainWindow& main) {
    // The dialog works on the toolbox target, which activated() sets to the active tile editor;
    // with no target, nothing happens.
    if (!qobject_cast<TileEditor*>(main.activeChild())) return;
    auto* target = qobject_cast<TileEditor*>(ToolBox::of(main)->target());
    if (!target) return;
    ShadeDialog dialog(target->tile(), &main);
    // Cancelling leaves the tile unchanged; accepting goes through replaceTile, so the shade
    // becomes one undo step.
    if (dialog.exec() != QDialog::Accepted) return;
    target->replaceTile(dialog.result());
}

namespace {

// File > New > Tile (Ctrl+T), also in the New button's drop-down.
void AddNewTileCommand(MainWindow& main) {
    auto* newTile = new QAction(QObject::tr("Tile"), &main);
    newTile->setObjectName(QStringLiteral("mnuNewTile"));
    newTile->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    QObject::connect(newTile, &QAction::triggered, &main, [&main] { NewTile(main); });
    // The File > New menu and the New button's drop-down are each optional; a missing one simply
    // gets no entry.
    if (auto* fileNew = main.findChild<QMenu*>(QStringLiteral("mnuFileNew")))
        fileNew->addAction(newTile);
    if (auto* newButton = main.findChild<QToolButton*>(QStringLiteral("New"));
        newButton && newButton->menu())
        newButton->menu()->addAction(newTile);
}

// The Tile menu, before the Run menu, disabled until a tile editor is active.
void AddTileMenu(MainWindow& main) {
    auto* tileMenu = new QMenu(QObject::tr("Tile"), &main);
    tileMenu->setObjectName(QStringLiteral("mnuTile"));
    // Each action gets an object name so it can be found later, and its connection uses main as
    // context, so it is dropped when main is destroyed.
    auto add = [&](const char* name, const QString& text, auto fn) {
        QAction* a = tileMenu->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        QObject::connect(a, &QAction::triggered, &main, fn);
    };
    add("mnuTileShade", QObject::tr("Shade"), [&main] { ShadeActiveTile(main); });
    add("mnuTileDuplicate", QObject::tr("Duplicate"), [&main] {
        // Duplicate and Clear act only when the active child is a tile editor; otherwise they do
        // nothing.
        if (auto* w = qobject_cast<TileEditor*>(main.activeChild())) w->TileDupl();
    });
    add("mnuTileClear", QObject::tr("Clear"), [&main] {
        if (auto* w = qobject_cast<TileEditor*>(main.activeChild())) w->ClearMyTile();
    });
    main.insertEditorMenu(tileMenu);
    // The menu stays disabled until a tile editor's activated() enables it, and deactivated()
    // disables it again.
    tileMenu->menuAction()->setEnabled(false);
}

// View > Toolbox, before Refresh.
void AddToolboxCommand(MainWindow& main) {
    auto* showBox = new QAction(QObject::tr("Toolbox"), &main);
    showBox->setObjectName(QStringLiteral("mnuViewToolbox"));
    QObject::connect(showBox, &QAction::triggered, &main,
                     [&main] { ToolBox::of(main)->showToolbox(); });
    main.insertViewCommand(showBox);
}

}  // namespace

void RegisterTileEditor(MainWindow& main) {
    // The factory opens an existing entry: the window is captioned with the entry's name, then
    // openEntry loads its tile.
    RegisterEditor(FileKind::Tile, [](MainWindow& m, int fileNumber) -> ChildWindow* {
        auto* w = new TileEditor(&m);
        m.addChild(w, ToQ(m.project().File(fileNumber).Name));
        w->openEntry(fileNumber);
        return w;
    });
    AddNewTileCommand(main);
    AddTileMenu(main);
    AddToolboxCommand(main);
}

}  // namespace qor::studio
