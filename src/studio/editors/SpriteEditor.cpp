// The sprite editor window and the New > Sprite command.
#include "studio/editors/SpriteEditor.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/sprites/SpriteFrames.h"
#include "studio/app/QtUserInterface.h"
#include "studio/editors/ThumbnailSlot.h"
#include "studio/editors/TileControl.h"
#include "studio/editors/TileEditor.h"
#include "studio/editors/ToolBox.h"
#include "studio/workspace/EditorRegistry.h"
#include "studio/workspace/MainWindow.h"
#include "studio/workspace/ProjectExplorer.h"

namespace qor::studio {

// The preview: the frame's tile over a faint copy of the previous frame (onion skin).
class OnionTile : public TileControl {
public:
    using TileControl::TileControl;
    // Copies the tile, so the caller's data need not outlive the preview. A null argument turns
    // the onion layer off, and the old copy is left unused.
    void setUnder(const TileData* under) {
        hasUnder_ = under != nullptr;
        if (under) under_ = *under;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Base));
        // The faint layer is drawn only when the previous frame's tile has the same size as the
        // current one. A tile of a different size is skipped rather than scaled.
        if (hasUnder_ && under_.size == Size()) {
            p.setOpacity(0.3);
            paintTile(p, under_, Size(), side(), false, QColor(0xE0, 0xE0, 0xE0),
                      QColor(0x80, 0x80, 0x80));
            p.setOpacity(1.0);
        }
        // The grid is drawn only while there is no onion layer, so grid lines never fall over the
        // faint copy.
        paintTile(p, tile(), Size(), side(), Quadrillage() && !hasUnder_, QColor(0xE0, 0xE0, 0xE0),
                  QColor(0x80, 0x80, 0x80));
    }

private:
    TileData under_;
    bool hasUnder_ = false;
};

namespace {

// The number of thumbnails in each strip. It must match the eight-element slot arrays that the
// editor keeps.
constexpr int Slots = 8;
// The side in pixels of each thumbnail's tile area.
constexpr int ThumbSide = 40;

// NoFocus keeps a click on an arrow from taking keyboard focus away from the action strip, where
// the Left and Right keys are read.
QToolButton* ArrowButton(QWidget* parent, Qt::ArrowType arrow, const QString& tip) {
    auto* b = new QToolButton(parent);
    b->setArrowType(arrow);
    b->setToolTip(tip);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QCheckBox* GridCheck(QWidget* parent, const char* name) {
    auto* c = new QCheckBox(QObject::tr("Grid"), parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setChecked(true);
    c->setFocusPolicy(Qt::NoFocus);
    return c;
}

// Left and Right on the action strip step through the frames.
class StripKeys : public QObject {
public:
    StripKeys(QObject* parent, std::function<void(int)> step)
        : QObject(parent), step_(std::move(step)) {}
    // Only Left and Right are handled and consumed, as -1 and +1. Every other event, including
    // other key presses, passes on to the watched widget.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key != Qt::Key_Left && key != Qt::Key_Right) return false;
        step_(key == Qt::Key_Left ? -1 : 1);
        return true;
    }

private:
    std::function<void(int)> step_;
};

}  // namespace

// The layout's fixed size constraint makes the window exactly as large as its contents. The Space
// shortcut works while focus is anywhere inside the editor.
SpriteEditor::SpriteEditor(MainWindow* main) : ChildWindow(main) {
    setObjectName(QStringLiteral("frmSprite"));
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(makeProjectStrip());
    layout->addWidget(makeActionStrip());
    auto* lower = new QHBoxLayout;
    lower->addWidget(makePreview());
    lower->addWidget(makeButtons(), 1);
    layout->addLayout(lower);
    timer_.setInterval(300);
    connect(&timer_, &QTimer::timeout, this, &SpriteEditor::tick);
    auto* space = new QShortcut(QKeySequence(Qt::Key_Space), this, nullptr, nullptr,
                                Qt::WidgetWithChildrenShortcut);
    connect(space, &QShortcut::activated, this, &SpriteEditor::togglePlay);
}

SpriteEditor::~SpriteEditor() = default;

QWidget* SpriteEditor::makeProjectStrip() {
    auto* box = new QGroupBox(tr("Project Tiles"), this);
    auto* row = new QHBoxLayout(box);
    QToolButton* left = ArrowButton(box, Qt::LeftArrow, tr("Previous tile"));
    connect(left, &QToolButton::clicked, this, [this] { scrollProjectStrip(-1); });
    row->addWidget(left);
    // The slot index k comes back through clicked. These slots are drag sources only: a project
    // tile is dragged out by name and dropped on the action strip.
    for (int k = 0; k < Slots; ++k) {
        auto* s = new ThumbnailSlot(k, ThumbSide, box);
        s->setObjectName(QStringLiteral("Tile1_%1").arg(k));
        s->setDragMime(TileMime);
        connect(s, &ThumbnailSlot::clicked, this,
                [this](int i, Qt::MouseButton) { clickProjectTile(i); });
        projectSlots_[static_cast<std::size_t>(k)] = s;
        row->addWidget(s);
    }
    QToolButton* right = ArrowButton(box, Qt::RightArrow, tr("Next tile"));
    connect(right, &QToolButton::clicked, this, [this] { scrollProjectStrip(1); });
    row->addWidget(right);
    auto* side = new QVBoxLayout;
    auto* plus = new QPushButton(QStringLiteral("+"), box);
    plus->setObjectName(QStringLiteral("cmdAddTile"));
    plus->setToolTip(tr("Add new tile"));
    plus->setFixedWidth(32);
    connect(plus, &QPushButton::clicked, this, &SpriteEditor::addNewTile);
    grid1_ = GridCheck(box, "grillCheck");
    // One check box sets the grid on all eight project thumbnails at once.
    connect(grid1_, &QCheckBox::toggled, this, [this](bool on) {
        for (ThumbnailSlot* s : projectSlots_) s->setGrid(on);
    });
    side->addWidget(plus);
    side->addWidget(grid1_);
    row->addLayout(side);
    return box;
}

QWidget* SpriteEditor::makeActionStrip() {
    auto* box = new QGroupBox(
        tr("Sprite Action Tiles (drag and drop project tiles here to modify this action)"), this);
    // StrongFocus lets the group box hold keyboard focus, which the StripKeys filter needs to see
    // Left and Right. A press on an action slot gives it focus.
    box->setFocusPolicy(Qt::StrongFocus);
    // The filter is parented to the box, so it is deleted with it. Each step moves the current
    // frame and redraws the whole strip.
    box->installEventFilter(new StripKeys(box, [this](int step) {
        if (step < 0)
            model_->PrevFrame();
        else
            model_->NextFrame();
        ShowActionTiles();
    }));
    auto* row = new QHBoxLayout(box);
    QToolButton* left = ArrowButton(box, Qt::LeftArrow, tr("Scroll the frames left"));
    connect(left, &QToolButton::clicked, this, [this] {
        model_->ScrollStrip(-1);
        ShowActionTiles();
    });
    row->addWidget(left);
    // These slots accept drops only and show a detail line with the frame's duration. A drop sends
    // the slot index and the tile name to dropTile.
    for (int k = 0; k < Slots; ++k) {
        auto* s = new ThumbnailSlot(k, ThumbSide, box);
        s->setObjectName(QStringLiteral("Tile2_%1").arg(k));
        s->setDropMime(TileMime);
        s->detail()->show();
        connect(s, &ThumbnailSlot::dropped, this, &SpriteEditor::dropTile);
        connect(s, &ThumbnailSlot::pressed, this, [this, box](int i, Qt::MouseButton b) {
            box->setFocus();
            // The model decides whether the pressed slot can be selected. When it refuses, nothing
            // is redrawn and a right click opens nothing.
            if (!model_->SelectSlot(i)) return;
            Goster();
            // A right press on a selectable slot also opens that frame's tile in its own editor.
            if (b == Qt::RightButton) editTile();
        });
        actionSlots_[static_cast<std::size_t>(k)] = s;
        row->addWidget(s);
    }
    QToolButton* right = ArrowButton(box, Qt::RightArrow, tr("Scroll the frames right"));
    connect(right, &QToolButton::clicked, this, [this] {
        model_->ScrollStrip(1);
        ShowActionTiles();
    });
    row->addWidget(right);
    grid2_ = GridCheck(box, "grillCh2");
    connect(grid2_, &QCheckBox::toggled, this, [this](bool on) {
        for (ThumbnailSlot* s : actionSlots_) s->setGrid(on);
    });
    row->addWidget(grid2_);
    return box;
}

QWidget* SpriteEditor::makePreview() {
    auto* box = new QGroupBox(tr("Preview"), this);
    auto* col = new QVBoxLayout(box);
    preview_ = new OnionTile(box);
    preview_->setObjectName(QStringLiteral("Tile3"));
    preview_->setFixedSize(128, 128);
    col->addWidget(preview_, 0, Qt::AlignHCenter);
    actionLabel_ = new QLabel(box);
    actionLabel_->setObjectName(QStringLiteral("Action_label"));
    frameLabel_ = new QLabel(box);
    frameLabel_->setObjectName(QStringLiteral("FrameLabel"));
    auto* labels = new QHBoxLayout;
    labels->addWidget(actionLabel_, 1);
    labels->addWidget(frameLabel_);
    col->addLayout(labels);
    col->addWidget(makeAnimationBar());
    auto* checks = new QHBoxLayout;
    grid3_ = GridCheck(box, "grillCH3");
    connect(grid3_, &QCheckBox::toggled, preview_, &TileControl::setQuadrillage);
    onion_ = new QCheckBox(tr("Onion skin"), box);
    onion_->setObjectName(QStringLiteral("chkOnion"));
    onion_->setToolTip(tr("Show the previous frame faintly under this one"));
    onion_->setFocusPolicy(Qt::NoFocus);
    connect(onion_, &QCheckBox::toggled, this, &SpriteEditor::Goster);
    checks->addWidget(grid3_);
    checks->addWidget(onion_);
    col->addLayout(checks);
    return box;
}

QWidget* SpriteEditor::makeAnimationBar() {
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("Toolbar1"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    // Makes one icon button wired to fn and returns it, so the play button can be kept for later
    // icon changes.
    auto add = [&](const char* key, QStyle::StandardPixmap icon, const QString& tip, auto fn) {
        auto* b = new QToolButton(bar);
        b->setObjectName(QString::fromLatin1(key));
        b->setIcon(style()->standardIcon(icon));
        b->setToolTip(tip);
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QToolButton::clicked, this, fn);
        row->addWidget(b);
        return b;
    };
    // Turns a model stepping method into a slot. The slot calls the method on whatever model_
    // holds when clicked, so it still works after openEntry replaces the model.
    auto step = [this](void (sprites::SpriteEditorModel::*stepper)()) {
        return [this, stepper] {
            (model_.get()->*stepper)();
            ShowActionTiles();
        };
    };
    add("Rewind", QStyle::SP_MediaSkipBackward, tr("Rewind"),
        step(&sprites::SpriteEditorModel::Rewind));
    play_ = add("Play", QStyle::SP_MediaPlay, tr("Play (Space)"), [this] { togglePlay(); });
    add("PrevFrame", QStyle::SP_MediaSeekBackward, tr("Previous frame"),
        step(&sprites::SpriteEditorModel::PrevFrame));
    add("NextFrame", QStyle::SP_MediaSeekForward, tr("Next frame"),
        step(&sprites::SpriteEditorModel::NextFrame));
    return bar;
}

QWidget* SpriteEditor::makeButtons() {
    auto* panel = new QWidget(this);
    auto* col = new QVBoxLayout(panel);
    actionCombo_ = new QComboBox(panel);
    actionCombo_->setObjectName(QStringLiteral("ActionCombo"));
    // Combo indices count from 0 and actions from 1, so index 0 selects action 1. Index -1 comes
    // from clearing the list; it is ignored, as is any change made while filling_ is set.
    connect(actionCombo_, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (filling_ || i < 0) return;
        model_->SelectAction(i + 1);
        ShowActionTiles();
    });
    col->addWidget(actionCombo_);
    auto button = [&](const char* name, const QString& text, auto fn) {
        auto* b = new QPushButton(text, panel);
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QPushButton::clicked, this, fn);
        return b;
    };
    auto* actions = new QHBoxLayout;
    actions->addWidget(button("cmdAddAction", tr("Add action"), [this] {
        runActionCommand(&sprites::SpriteEditorModel::AddAction);
    }));
    actions->addWidget(button("cmdRenameAction", tr("Change action name"), [this] {
        runActionCommand(&sprites::SpriteEditorModel::RenameAction);
    }));
    actions->addWidget(button("cmdDeleteAction", tr("Delete action"), [this] {
        runActionCommand(&sprites::SpriteEditorModel::DeleteAction);
    }));
    col->addLayout(actions);
    auto* frames = new QHBoxLayout;
    frames->addWidget(button("cmdInsertFrame", tr("Insert Frame"), [this] {
        // The model may ask the user for something through the interface. When it reports no
        // change, nothing is redrawn.
        if (model_->InsertFrame(mainWindow()->userInterface())) afterEdit();
    }));
    frames->addWidget(button("cmdRemoveFrame", tr("Remove Frame"), [this] {
        // Removal is followed by a full refresh whatever the model did.
        model_->RemoveFrame();
        afterEdit();
    }));
    frames->addWidget(button("cmdEditTile", tr("Edit Tile"), [this] { editTile(); }));
    col->addLayout(frames);

    auto* durationRow = new QHBoxLayout;
    durationRow->addWidget(new QLabel(tr("Duration:"), panel));
    duration_ = new QSlider(Qt::Horizontal, panel);
    duration_->setObjectName(QStringLiteral("DurationSlider"));
    duration_->setRange(1, 10);
    duration_->setPageStep(1);
    duration_->setValue(1);
    duration_->setToolTip(tr("How many animation ticks the frame stays"));
    durationValue_ = new QLabel(QStringLiteral("1"), panel);
    // The number label always follows the slider. Only a change made by the user writes to the
    // model: when Goster sets 3 from the model, the label shows 3 but SetDuration is not called.
    connect(duration_, &QSlider::valueChanged, this, [this](int v) {
        durationValue_->setText(QString::number(v));
        if (filling_) return;
        model_->SetDuration(v);
        afterEdit();
    });
    durationRow->addWidget(duration_, 1);
    durationRow->addWidget(durationValue_);
    col->addLayout(durationRow);

    auto* delayRow = new QHBoxLayout;
    delayRow->addWidget(new QLabel(tr("Delay: (ms)"), panel));
    delay_ = new QSlider(Qt::Horizontal, panel);
    delay_->setObjectName(QStringLiteral("Slider1"));
    delay_->setRange(0, 100);
    delay_->setValue(100);
    auto* delayValue = new QLabel(QStringLiteral("100"), panel);
    // The slider value is the timer interval in ms. For example, 50 gives a 50 ms tick and 0 gives
    // 10 ms.
    connect(delay_, &QSlider::valueChanged, this, [this, delayValue](int v) {
        delayValue->setText(QString::number(v));
        // A zero interval would spin the event loop; the shortest tick is 10 ms.
        timer_.setInterval(std::max(10, v));
    });
    delayRow->addWidget(delay_, 1);
    delayRow->addWidget(delayValue);
    col->addLayout(delayRow);
    col->addStretch(1);
    auto* close = button("cmdClose", tr("Close"), [this] {
        if (frame()) frame()->close();
    });
    col->addWidget(close, 0, Qt::AlignRight);
    return panel;
}

// Returns null when no push button has that object name. setPlaying relies on the three frame
// buttons being present.
QPushButton* SpriteEditor::button(const QString& objectName) const {
    return findChild<QPushButton*>(objectName);
}

// Replaces any earlier model. Open must come first, because the combo and both strips read from
// the model.
void SpriteEditor::openEntry(int fileNumber) {
    model_ = std::make_unique<sprites::SpriteEditorModel>(mainWindow()->project(), fileNumber);
    model_->Open();
    fillActionCombo();
    ShowGeneralTiles();
    ShowActionTiles();
    // The layout has a fixed size: the window's frame must hold all of it, title bar included
    // (it was made as large as the editor alone, which cut off the bottom row).
    if (QMdiSubWindow* sub = frame()) {
        sub->resize(sub->sizeHint());
        mainWindow()->keepInside(sub);
    }
}

void SpriteEditor::fillActionCombo() {
    // Clearing, filling and selecting all emit currentIndexChanged. The flag stops these from
    // calling SelectAction again.
    filling_ = true;
    actionCombo_->clear();
    for (const std::string& name : model_->ActionNames()) actionCombo_->addItem(ToQ(name));
    // The model's action number counts from 1, so action 1 becomes row 0.
    actionCombo_->setCurrentIndex(model_->CurrentAction() - 1);
    filling_ = false;
}

void SpriteEditor::ShowGeneralTiles() {
    const Project& p = mainWindow()->project();
    // All eight slots are blanked with empty names first. The empty name of the last slot is what
    // scrollProjectStrip and addNewTile read as "strip not full".
    for (ThumbnailSlot* s : projectSlots_) {
        s->clearTile();
        s->setName(QString());
    }
    std::size_t k = 0;
    // Scans entries from tileStripStart_ (at least 1) up to MaxFiles, skipping free and non-tile
    // entries, until eight are shown. For example, start 3 with tiles at 3, 5 and 9 fills slots 0
    // to 2 and leaves 3 to 7 blank.
    for (int n = std::max(1, tileStripStart_); n <= MaxFiles && k < projectSlots_.size(); ++n) {
        const ProjectFile& f = p.File(n);
        if (f.IsFree() || f.Kind != FileKind::Tile) continue;
        projectSlots_[k]->showTile(f.Tile);
        projectSlots_[k]->setName(ToQ(f.Name));
        ++k;
    }
}

void SpriteEditor::scrollProjectStrip(int direction) {
    const Project& p = mainWindow()->project();
    // Scrolling forward is refused while the last slot is empty, since no tile lies beyond those
    // shown.
    if (direction > 0 && projectSlots_.back()->name().isEmpty()) return;
    // Walks from the next entry in the given direction to the nearest tile entry, which becomes
    // the new first entry. For example, with start 5 and tiles at 2 and 5, going back lands on 2.
    // If no tile is found going forward, the start stays where it was.
    for (int n = tileStripStart_ + direction; n >= 1 && n <= MaxFiles; n += direction) {
        if (!p.File(n).IsFree() && p.File(n).Kind == FileKind::Tile) {
            tileStripStart_ = n;
            break;
        }
        // Going back, reaching entry 1 sets the start to 1 even when entry 1 is not a tile. The
        // loop then ends because n drops to 0.
        if (direction < 0 && n == 1) tileStripStart_ = 1;
    }
    ShowGeneralTiles();
}

void SpriteEditor::ShowActionTiles() {
    const Project& p = mainWindow()->project();
    const SpriteData& sprite = model_->Sprite();
    for (int k = 0; k < Slots; ++k) {
        // Each strip slot carries a tile number and a frame number, and 0 means none. A slot may
        // be a frame without a tile.
        const sprites::StripSlot& s = model_->Strip()[static_cast<std::size_t>(k)];
        ThumbnailSlot* w = actionSlots_[static_cast<std::size_t>(k)];
        if (s.tileNumber != 0)
            w->showTile(p.File(s.tileNumber).Tile);
        else
            w->clearTile();
        // The label turns red when a slot is a frame but has no tile.
        w->setName(ToQ(s.label), s.frame != 0 && s.tileNumber == 0);
        const int d = s.frame != 0 ? sprites::FrameAt(sprite, s.frame).duration : 0;
        // For example, a frame lasting 1 shows "1 tick", and one lasting 3 shows "3 ticks". Slots
        // that are not frames show nothing.
        w->detail()->setText(s.frame != 0 ? tr("%1 tick%2").arg(d).arg(d == 1 ? "" : "s")
                                          : QString());
    }
    Goster();
}

void SpriteEditor::Goster() {
    // Setting the slider from the model must not write back to it, since that would call
    // SetDuration and afterEdit on every redraw.
    filling_ = true;
    frameLabel_->setText(QStringLiteral(" %1").arg(model_->FrameLabel()));
    duration_->setValue(model_->CurrentDuration());
    filling_ = false;
    if (const ProjectFile* t = model_->CurrentTile()) {
        actionLabel_->setText(
            ToQ(model_->ActionNames()[static_cast<std::size_t>(model_->CurrentAction() - 1)]));
        preview_->showTile(t->Tile);
    } else {
        preview_->setSize(8);
        preview_->Clear();
    }
    // The faint layer appears only when the box is checked and the model has a previous tile.
    const ProjectFile* under = onion_->isChecked() ? model_->PreviousTile() : nullptr;
    preview_->setUnder(under ? &under->Tile : nullptr);
    const int marker = model_->MarkerSlot();
    // Only the slot equal to MarkerSlot gets the red frame. A value outside 0 to 7 marks none.
    for (int k = 0; k < Slots; ++k)
        actionSlots_[static_cast<std::size_t>(k)]->setMarked(k == marker);
}

// Redraws the strip, then refreshes Undo and Redo, then tells the main window to refresh its
// sprite lists.
void SpriteEditor::afterEdit() {
    ShowActionTiles();
    updateUndoRedo();
    mainWindow()->refreshSpriteLists();
}

void SpriteEditor::dropTile(int slot, const QString& tileName) {
    // A drop before openEntry, or one the model rejects, changes nothing.
    if (!model_ || !model_->DropTile(slot, FromQ(tileName), mainWindow()->userInterface())) return;
    afterEdit();
}

void SpriteEditor::runActionCommand(bool (sprites::SpriteEditorModel::*command)(UserInterface&)) {
    // Playback stops before any action is added, renamed or deleted. The combo is refilled only
    // when the command reports a change.
    setPlaying(false);
    if (!((*model_).*command)(mainWindow()->userInterface())) return;
    fillActionCombo();
    afterEdit();
}

// Opens the tile of the current frame. The frame number counts from 1, so frame 1 is frames[0].
// Nothing opens without a current tile.
void SpriteEditor::editTile() {
    const ProjectFile* t = model_->CurrentTile();
    if (!t) return;
    const int n =
        model_->Sprite().frames[static_cast<std::size_t>(model_->CurrentFrame() - 1)].tileNumber;
    mainWindow()->openEditor(n);
}

void SpriteEditor::clickProjectTile(int k) {
    // The slot's name is looked up again in the project. An empty slot, a name not found (0) or an
    // entry that is not a tile makes a new tile instead of opening one.
    const QString name = projectSlots_[static_cast<std::size_t>(k)]->name();
    const Project& p = mainWindow()->project();
    const int n = name.isEmpty() ? 0 : p.FindByName(FromQ(name));
    if (n == 0 || p.File(n).Kind != FileKind::Tile) {
        addNewTile();
        return;
    }
    mainWindow()->openEditor(n);
}

void SpriteEditor::addNewTile() {
    NewTile(*mainWindow());
    // After the new tile is made, the strip steps forward once if all eight slots were already in
    // use.
    if (!projectSlots_.back()->name().isEmpty()) scrollProjectStrip(1);
}

void SpriteEditor::togglePlay() {
    if (model_) setPlaying(!model_->Playing());
}

void SpriteEditor::setPlaying(bool on) {
    // Does nothing without a model or when already in the wanted state, so the icon and buttons
    // stay in step with the model.
    if (!model_ || model_->Playing() == on) return;
    model_->SetPlaying(on);
    play_->setIcon(style()->standardIcon(on ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
    play_->setToolTip(on ? tr("Pause (Space)") : tr("Play (Space)"));
    // While playing, the three frame editing buttons are disabled.
    for (const char* name : {"cmdRemoveFrame", "cmdInsertFrame", "cmdEditTile"})
        button(QString::fromLatin1(name))->setEnabled(!on);
    if (on)
        timer_.start();
    else
        timer_.stop();
    ShowActionTiles();
}

// Each timer tick advances the model and redraws the preview, labels and marker only, not the
// strip thumbnails.
void SpriteEditor::tick() {
    model_->Tick();
    Goster();
}

void SpriteEditor::updateUndoRedo() { commandStateChanged(); }

// Only Undo and Redo can be enabled, and only while there is a model that allows them. Every other
// command is reported disabled.
std::optional<CommandState> SpriteEditor::commandState(EditCommand c) const {
    if (c == EditCommand::Undo) return CommandState{model_ && model_->CanUndo(), {}};
    if (c == EditCommand::Redo) return CommandState{model_ && model_->CanRedo(), {}};
    return CommandState{false, {}};
}

void SpriteEditor::Undo() {
    // On success the combo, both strips and the sprite lists are rebuilt. The Undo and Redo state
    // is refreshed even when nothing was undone.
    if (model_ && model_->Undo()) {
        fillActionCombo();
        ShowGeneralTiles();
        afterEdit();
    }
    updateUndoRedo();
}

void SpriteEditor::Redo() {
    if (model_ && model_->Redo()) {
        fillActionCombo();
        ShowGeneralTiles();
        afterEdit();
    }
    updateUndoRedo();
}

void SpriteEditor::discardChanges() {
    if (!model_) return;
    setPlaying(false);
    // A failed restore shows its message as a warning, but the editor is still rebuilt from
    // whatever the model now holds.
    const Status restored = model_->Discard();
    if (!restored) mainWindow()->userInterface().MsgBox(restored.Message(), MessageIcon::Warning);
    fillActionCombo();
    ShowGeneralTiles();
    ShowActionTiles();
    updateUndoRedo();
    mainWindow()->refreshSpriteLists();
    updateModifiedMark();
}

void SpriteEditor::refreshTileList() {
    if (!model_) return;
    // The project strip is redrawn before the model refreshes, and the action strip after it.
    ShowGeneralTiles();
    model_->Refresh();
    ShowActionTiles();
}

void SpriteEditor::activated() {
    MainWindow& main = *mainWindow();
    // The tool box is given no target while this editor is active.
    if (ToolBox* box = ToolBox::existing(main)) box->setTarget(nullptr);
    main.status(1, QStringLiteral("Editing ") + caption());
    main.status(2, QStringLiteral("Drag and drop project tiles in the 'sprite action tiles' frame. "
                                  "Right click on a tile to edit it"));
}

void SpriteEditor::deactivated() {}

void SpriteEditor::keyPressEvent(QKeyEvent* e) {
    // Escape only stops playback. Otherwise the key goes to the base class as usual.
    if (e->key() == Qt::Key_Escape && model_ && model_->Playing()) {
        setPlaying(false);
        return;
    }
    ChildWindow::keyPressEvent(e);
}

void SpriteEditor::closeEvent(QCloseEvent* e) {
    // Stopping the timer first keeps tick from running during the close. The entry is marked
    // closed unless it was already freed. The close is always accepted.
    timer_.stop();
    if (model_) {
        Project& p = mainWindow()->project();
        if (!p.File(model_->FileNumber()).IsFree()) p.File(model_->FileNumber()).IsOpen = false;
    }
    e->accept();
}

// ---- Commands ----

SpriteEditor* NewSprite(MainWindow& main) {
    Project& p = main.project();
    // FreeEntry returns 0 when no entry is free. The explorer is still updated, and null is
    // returned.
    const int n = p.FreeEntry();
    if (n == 0) {
        main.explorer()->Update();
        return nullptr;
    }
    // The window exists before the entry is filled, but openEntry runs only after the entry holds
    // the new sprite, because the model reads it.
    auto* w = new SpriteEditor(&main);
    const std::string name = p.NewName(NameKind::Sprite);
    main.addChild(w, ToQ(name));
    ProjectFile& f = p.File(n);
    // The paths are cleared so the new entry has no file on disk yet.
    f.FullPath.clear();
    f.FileName.clear();
    f.Name = name;
    f.IsOpen = true;
    f.Kind = FileKind::Sprite;
    f.Modified = false;
    f.Saved = false;
    f.Sprite = SpriteData::New(name);
    w->openEntry(n);
    main.explorer()->Update();
    // The map editors' sprite strips show the new sprite.
    main.refreshSpriteLists();
    main.activateChild(w);
    return w;
}

void RegisterSpriteEditor(MainWindow& main) {
    // The factory used to open an existing sprite entry in a new editor.
    RegisterEditor(FileKind::Sprite, [](MainWindow& m, int fileNumber) -> ChildWindow* {
        auto* w = new SpriteEditor(&m);
        m.addChild(w, ToQ(m.project().File(fileNumber).Name));
        w->openEntry(fileNumber);
        return w;
    });
    // One action, Ctrl+L, is added to the File > New menu and to the New button's menu, each only
    // if present.
    auto* newSprite = new QAction(QObject::tr("Sprite"), &main);
    newSprite->setObjectName(QStringLiteral("mnuNewSprite"));
    newSprite->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    QObject::connect(newSprite, &QAction::triggered, &main, [&main] { NewSprite(main); });
    if (auto* fileNew = main.findChild<QMenu*>(QStringLiteral("mnuFileNew")))
        fileNew->addAction(newSprite);
    if (auto* newButton = main.findChild<QToolButton*>(QStringLiteral("New"));
        newButton && newButton->menu())
        newButton->menu()->addAction(newSprite);
}

}  // namespace qor::studio
