// The map editor window and the New > Map command.
#include "studio/editors/MapEditor.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/Text.h"
#include "core/graphics/MapPicture.h"
#include "core/library/MapDescription.h"
#include "core/sprites/SpriteFrames.h"
#include "studio/app/QtUserInterface.h"
#include "studio/editors/MapControl.h"
#include "studio/editors/ThumbnailSlot.h"
#include "studio/editors/TileControl.h"
#include "studio/editors/ToolBox.h"
#include "studio/workspace/EditorRegistry.h"
#include "studio/workspace/MainWindow.h"
#include "studio/workspace/ProjectExplorer.h"

namespace qor::studio {
namespace {

constexpr int GridRows = sprites::MaxMapPlacements - 1;  // rows 1 to 299, as the grid has them
// Side in pixels of each strip thumbnail; the action combos are made 30 wider than this.
constexpr int ThumbSide = 40;

// The column order matches the header labels in makeGrid and the order of the fields passed to
// ApplyRow.
enum Column { ColName, ColSprite, ColX, ColY, ColAction, ColVisible, ColumnCount };

// NoFocus keeps the keyboard focus where it was when an arrow is clicked.
QToolButton* Arrow(QWidget* parent, Qt::ArrowType arrow) {
    auto* b = new QToolButton(parent);
    b->setArrowType(arrow);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// A strip tab: one row of arrows and slots at the top of the page.
QHBoxLayout* StripRow(QWidget* page) {
    // The stretch below the row keeps the slots at the top of the page.
    auto* outer = new QVBoxLayout(page);
    auto* row = new QHBoxLayout;
    outer->addLayout(row);
    outer->addStretch(1);
    return row;
}

// The floating editors of the placement grid: free text, the project's sprites, numbers with
// "+" and "-", the row sprite's actions, and True / False.
class PlacementDelegate : public QStyledItemDelegate {
public:
    // Holds the editor so each floating editor reads the project's sprites and actions at the
    // moment it opens.
    explicit PlacementDelegate(MapEditor* editor) : QStyledItemDelegate(editor), editor_(editor) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        switch (index.column()) {
            case ColSprite:
                return combo(parent, editor_->spriteNames());
            // The action list follows the row's sprite cell text; a name not in the project gives
            // entry 0, and actionNames returns an empty list for it.
            case ColAction: {
                const QString sprite = index.sibling(index.row(), ColSprite).data().toString();
                const int n = editor_->mainWindow()->project().FindByName(FromQ(sprite));
                return combo(parent, editor_->actionNames(n));
            }
            case ColVisible:
                return combo(parent, {QStringLiteral("True"), QStringLiteral("False")});
            case ColX:
            case ColY: {
                auto* spin = new QSpinBox(parent);
                // The range is that of a 16-bit signed number; with keyboard tracking off, the
                // value changes only when typing is finished.
                spin->setRange(-32768, 32767);
                spin->setButtonSymbols(QAbstractSpinBox::PlusMinus);
                spin->setKeyboardTracking(false);
                return spin;
            }
            default:
                return QStyledItemDelegate::createEditor(parent, option, index);
        }
    }
    // A combo whose cell text is not among its items falls back to the first item; a spin box
    // takes the trimmed text, so text that is not a number gives 0.
    void setEditorData(QWidget* w, const QModelIndex& index) const override {
        if (auto* c = qobject_cast<QComboBox*>(w)) {
            const int i = c->findText(index.data().toString());
            c->setCurrentIndex(i >= 0 ? i : 0);
        } else if (auto* s = qobject_cast<QSpinBox*>(w)) {
            s->setValue(index.data().toString().trimmed().toInt());
        } else {
            QStyledItemDelegate::setEditorData(w, index);
        }
    }
    // For the sprite column the action cell is written before the sprite cell; each write raises
    // itemChanged and applyRow, so the last one applies a row holding both new values.
    void setModelData(QWidget* w, QAbstractItemModel* model,
                      const QModelIndex& index) const override {
        if (auto* c = qobject_cast<QComboBox*>(w)) {
            if (index.column() == ColSprite) {
                // A new sprite shows its first action.
                const int n = editor_->mainWindow()->project().FindByName(FromQ(c->currentText()));
                const QStringList actions = editor_->actionNames(n);
                // value(0) gives an empty name when the new sprite has no actions.
                model->setData(index.sibling(index.row(), ColAction), actions.value(0));
            }
            model->setData(index, c->currentText());
        } else if (auto* s = qobject_cast<QSpinBox*>(w)) {
            // interpretText takes in digits typed but not yet committed, so they are not lost when
            // the editor closes.
            s->interpretText();
            model->setData(index, QString::number(s->value()));
        } else {
            QStyledItemDelegate::setModelData(w, model, index);
        }
    }

private:
    // Choosing an item commits and closes at once. createEditor is const, so the const_cast is
    // what lets the delegate emit commitData and closeEditor from here.
    QComboBox* combo(QWidget* parent, const QStringList& items) const {
        auto* c = new QComboBox(parent);
        c->addItems(items);
        // Choosing an item commits it at once, as the grid's combos did.
        connect(c, &QComboBox::activated, this, [this, c] {
            auto* self = const_cast<PlacementDelegate*>(this);
            emit self->commitData(c);
            emit self->closeEditor(c);
        });
        return c;
    }

    MapEditor* editor_;
};

}  // namespace

// The editor owns the document; the control only views it. The last calls show the document, fill
// both strips, start the control's sprite timer as the checkbox says, and always start the strip's
// animation timer.
MapEditor::MapEditor(MainWindow* main, int fileNumber)
    : ChildWindow(main),
      document_(std::make_unique<sprites::MapDocument>(main->project(), fileNumber)) {
    setObjectName(QStringLiteral("frmMap"));
    setWindowTitle(tr("Map Editor"));
    control_ = new MapControl(main->project(), *document_, this);
    auto* layout = new QVBoxLayout(this);
    scroll_ = new QScrollArea(this);
    scroll_->setWidget(control_);
    scroll_->setMinimumSize(500, 280);
    layout->addWidget(scroll_, 1);

    auto* options = new QHBoxLayout;
    animated_ = new QCheckBox(tr("Show animated sprites"), this);
    animated_->setObjectName(QStringLiteral("chkAnimated"));
    animated_->setChecked(true);
    // The checkbox drives the control's sprite timer directly; while it is off, placements stay at
    // their current frame.
    connect(animated_, &QCheckBox::toggled, control_, &MapControl::SetSprCizdiriciTimer);
    auto* zoom = new QCheckBox(tr("Zoom 2x"), this);
    zoom->setObjectName(QStringLiteral("chkZoom"));
    connect(zoom, &QCheckBox::toggled, this,
            [this](bool on) { control_->setViewSize(on ? 1 : 0); });
    auto* lines = new QCheckBox(tr("Grid lines"), this);
    lines->setObjectName(QStringLiteral("chkGridLines"));
    lines->setChecked(true);
    connect(lines, &QCheckBox::toggled, control_, &MapControl::setGridLines);
    coordinates_ = new QLabel(tr("Coordinates"), this);
    coordinates_->setObjectName(QStringLiteral("lblCoordinates"));
    options->addWidget(animated_);
    options->addWidget(zoom);
    options->addWidget(lines);
    options->addStretch(1);
    options->addWidget(coordinates_);
    layout->addLayout(options);

    auto* lower = new QHBoxLayout;
    lower->addWidget(makeTabs());
    lower->addWidget(makeGrid(), 1);
    layout->addLayout(lower);

    // The control reads the tool and colour through these lambdas each time it needs them, so a
    // change in the tool box applies without a further signal.
    ToolBox* box = ToolBox::of(*main);
    control_->setToolSource([box] { return static_cast<int>(box->currentTool()); },
                            [box] { return box->currentColor(); });
    connect(control_, &Screen::toolSwitchRequested, box, &ToolBox::ToolSelect);
    box->installShortcuts(control_, false);
    connect(control_, &Screen::Change, this, &MapEditor::onChange);
    connect(control_, &Screen::selectionChanged, this, [this](bool) { updateEditCommands(); });
    connect(control_, &Screen::mouseAt, this, [this](int x, int y) {
        // The control counts pixels from 1; the map stores them from 0, as drops and the grid do.
        const QString text = QStringLiteral(" %1  ,   %2").arg(x - 1).arg(y - 1);
        coordinates_->setText(text);
        mainWindow()->status(2, text);
    });
    connect(control_, &MapControl::tileDropped, this, &MapEditor::dropTile);
    connect(control_, &MapControl::spriteDropped, this, &MapEditor::dropSprite);
    spriteAnimTimer_.setInterval(300);
    connect(&spriteAnimTimer_, &QTimer::timeout, this, &MapEditor::spriteAnimStep);

    setCaption(ToQ(main->project().File(fileNumber).Name));
    showDocument();
    ShowGenTiles();
    ShowGenSprites();
    control_->SetSprCizdiriciTimer(animated_->isChecked());
    spriteAnimTimer_.start();
}

// The control shows the document's picture: it goes before the document does.
MapEditor::~MapEditor() { delete scroll_; }

QWidget* MapEditor::makeTabs() {
    auto* tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("SSTab1"));
    tabs->addTab(makeTileStrip(), tr("Tiles"));
    tabs->addTab(makeSpriteStrip(), tr("Sprites"));
    tabs->addTab(makeSizeTab(), tr("Map"));
    return tabs;
}

// The left arrow always scrolls; the right arrow is refused when the last slot shows no tile,
// because the strip already reaches the last tile.
QWidget* MapEditor::makeTileStrip() {
    auto* page = new QWidget(this);
    QHBoxLayout* row = StripRow(page);
    QToolButton* left = Arrow(page, Qt::LeftArrow);
    connect(left, &QToolButton::clicked, this,
            [this] { scrollStrip(tileStripStart_, FileKind::Tile, false, -1); });
    row->addWidget(left);
    // Each slot drags its tile's name under TileMime, which MapControl turns into tileDropped.
    for (int k = 0; k < StripSlots; ++k) {
        auto* s = new ThumbnailSlot(k, ThumbSide, page);
        s->setObjectName(QStringLiteral("Tile1_%1").arg(k));
        s->setDragMime(TileMime);
        s->setToolTip(tr("Drag the tile onto the map"));
        tileSlots_[static_cast<std::size_t>(k)] = s;
        row->addWidget(s);
    }
    QToolButton* right = Arrow(page, Qt::RightArrow);
    connect(right, &QToolButton::clicked, this, [this] {
        scrollStrip(tileStripStart_, FileKind::Tile, tileSlots_.back()->name().isEmpty(), 1);
    });
    row->addWidget(right);
    return page;
}

QWidget* MapEditor::makeSpriteStrip() {
    auto* page = new QWidget(this);
    QHBoxLayout* row = StripRow(page);
    QToolButton* left = Arrow(page, Qt::LeftArrow);
    connect(left, &QToolButton::clicked, this, [this] {
        scrollStrip(spriteStripStart_, FileKind::Sprite, false, -1);
        // One animation step right after scrolling shows a frame in each slot without waiting for
        // the next tick.
        spriteAnimStep();
    });
    row->addWidget(left);
    for (int k = 0; k < StripSlots; ++k) {
        auto* col = new QVBoxLayout;
        auto* s = new ThumbnailSlot(k, ThumbSide, page);
        // Sprite slots continue the tile slots' numbering from StripSlots up, so every slot's
        // object name differs.
        s->setObjectName(QStringLiteral("Tile1_%1").arg(k + StripSlots));
        s->setDragMime(SpriteMime);
        s->setToolTip(tr("Drag the sprite onto the map"));
        spriteSlots_[static_cast<std::size_t>(k)] = s;
        auto* combo = new QComboBox(page);
        combo->setObjectName(QStringLiteral("actCombo_%1").arg(k));
        combo->setFixedWidth(ThumbSide + 30);
        // Ignored while ShowGenSprites refills the combos or when the slot is empty. Otherwise the
        // slot's animation restarts at the first frame of the chosen action (combo index 0 is
        // action 1); when FirstFrameOf gives 0, frame 1 is used.
        connect(combo, &QComboBox::currentIndexChanged, this, [this, k](int i) {
            SpriteSlotState& st = slotState_[static_cast<std::size_t>(k)];
            if (filling_ || st.sprite == 0 || i < 0) return;
            const int first =
                sprites::FirstFrameOf(mainWindow()->project().File(st.sprite).Sprite, i + 1);
            st.first = st.current = first != 0 ? first : 1;
            st.countdown = 0;
        });
        actCombos_[static_cast<std::size_t>(k)] = combo;
        col->addWidget(s);
        col->addWidget(combo);
        row->addLayout(col);
    }
    QToolButton* right = Arrow(page, Qt::RightArrow);
    connect(right, &QToolButton::clicked, this, [this] {
        // The right arrow is refused when the last slot holds no sprite.
        scrollStrip(spriteStripStart_, FileKind::Sprite, slotState_.back().sprite == 0, 1);
        spriteAnimStep();
    });
    row->addWidget(right);
    return page;
}

QWidget* MapEditor::makeSizeTab() {
    auto* page = new QWidget(this);
    auto* row = new QHBoxLayout(page);
    auto* size = new QGroupBox(tr("Map Size"), page);
    auto* g = new QGridLayout(size);
    // The helper runs only while the tab is built; each button's own lambda keeps dw and dh by
    // value, so "+" of the width calls changeSize(1, 0).
    auto sizeButton = [&](const char* name, const QString& text, int dw, int dh) {
        auto* b = new QPushButton(text, size);
        b->setObjectName(QString::fromLatin1(name));
        b->setFixedWidth(28);
        connect(b, &QPushButton::clicked, this, [this, dw, dh] { changeSize(dw, dh); });
        return b;
    };
    lblWidth_ = new QLabel(size);
    lblWidth_->setObjectName(QStringLiteral("lblMapWidth"));
    lblHeight_ = new QLabel(size);
    lblHeight_->setObjectName(QStringLiteral("lblMapHeight"));
    g->addWidget(new QLabel(tr("Map Width: 240 x"), size), 0, 0);
    g->addWidget(lblWidth_, 0, 1);
    g->addWidget(sizeButton("cmdWidthMinus", QStringLiteral("-"), -1, 0), 0, 2);
    g->addWidget(sizeButton("cmdWidthPlus", QStringLiteral("+"), 1, 0), 0, 3);
    g->addWidget(new QLabel(tr("Map Height: 128 x"), size), 1, 0);
    g->addWidget(lblHeight_, 1, 1);
    g->addWidget(sizeButton("cmdHeightMinus", QStringLiteral("-"), 0, -1), 1, 2);
    g->addWidget(sizeButton("cmdHeightPlus", QStringLiteral("+"), 0, 1), 1, 3);
    row->addWidget(size);

    auto* camera = new QGroupBox(tr("Initial Camera Position"), page);
    auto* c = new QGridLayout(camera);
    txtLeft_ = new QLineEdit(camera);
    txtLeft_->setObjectName(QStringLiteral("txtLeft"));
    txtTop_ = new QLineEdit(camera);
    txtTop_->setObjectName(QStringLiteral("txtTop"));
    for (QLineEdit* box : {txtLeft_, txtTop_}) {
        // The validator limits typing to the 16-bit signed range. textEdited fires only on the
        // user's edits, not on showSizes' setText, so showing the sizes never feeds back into
        // setCamera.
        box->setValidator(new QIntValidator(-32768, 32767, box));
        box->setFixedWidth(60);
        connect(box, &QLineEdit::textEdited, this,
                [this] { setCamera(txtLeft_->text().toInt(), txtTop_->text().toInt()); });
    }
    c->addWidget(new QLabel(tr("Left:"), camera), 0, 0);
    c->addWidget(txtLeft_, 0, 1);
    c->addWidget(new QLabel(tr("Top:"), camera), 1, 0);
    c->addWidget(txtTop_, 1, 1);
    row->addWidget(camera);
    return page;
}

QWidget* MapEditor::makeGrid() {
    auto* panel = new QWidget(this);
    auto* col = new QVBoxLayout(panel);
    col->setContentsMargins(0, 0, 0, 0);
    grid_ = new QTableWidget(GridRows, ColumnCount, panel);
    grid_->setObjectName(QStringLiteral("FlexGrid"));
    grid_->setHorizontalHeaderLabels(
        {tr("Sprite Name"), tr("Sprite"), tr("X"), tr("Y"), tr("Action"), tr("Visible")});
    const int widths[ColumnCount] = {93, 67, 50, 50, 100, 53};  // twips of the grid / 15
    for (int i = 0; i < ColumnCount; ++i) grid_->setColumnWidth(i, widths[i]);
    grid_->verticalHeader()->setDefaultSectionSize(20);
    grid_->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::DoubleClicked |
                           QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    grid_->setItemDelegate(new PlacementDelegate(this));
    grid_->setMinimumHeight(140);
    // itemChanged also fires for RefreshFlex's own writes; filling_ keeps those from being applied
    // back. Grid rows count from 0, placements from 1.
    connect(grid_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!filling_) applyRow(item->row() + 1);
    });
    col->addWidget(grid_, 1);
    auto* remove = new QPushButton(tr("Remove Sprite"), panel);
    remove->setObjectName(QStringLiteral("cmdRemoveSprite"));
    connect(remove, &QPushButton::clicked, this, &MapEditor::removeSprite);
    col->addWidget(remove, 0, Qt::AlignRight);
    return panel;
}

// Finds a button by object name; nullptr when none has it.
QPushButton* MapEditor::button(const QString& objectName) const {
    return findChild<QPushButton*>(objectName);
}

// Names of used entries of kind Sprite, in file-number order.
QStringList MapEditor::spriteNames() const {
    QStringList names;
    const Project& p = mainWindow()->project();
    for (int n = 1; n <= MaxFiles; ++n)
        if (!p.File(n).IsFree() && p.File(n).Kind == FileKind::Sprite) names << ToQ(p.File(n).Name);
    return names;
}

// Empty when n is outside 1..MaxFiles, free or not a sprite; otherwise the trimmed names of
// actions 1..actionCount, never more than MaxSpriteActions.
QStringList MapEditor::actionNames(int n) const {
    QStringList names;
    const Project& p = mainWindow()->project();
    if (n < 1 || n > MaxFiles || p.File(n).IsFree() || p.File(n).Kind != FileKind::Sprite)
        return names;
    const SpriteData& s = p.File(n).Sprite;
    for (int a = 1; a <= s.actionCount && a <= MaxSpriteActions; ++a)
        names << ToQ(s.actionNames[static_cast<std::size_t>(a - 1)].Trimmed());
    return names;
}

// ---- The document ----

void MapEditor::showDocument() {
    // Pushes the whole document to the view: picture, camera, map size, size labels, grid and
    // command states. It runs after each whole-document change: construction, undo, redo, discard
    // and project changes.
    const sprites::MapInfo& info = document_->Info();
    control_->PutMap();
    control_->setCamera(info.left, info.top);
    control_->setMapSize(info.width, info.height);
    showSizes();
    RefreshFlex();
    control_->update();
    updateEditCommands();
}

// Each picture edit from the control is reported to the document, then the command states are
// refreshed so Undo can become available.
void MapEditor::onChange() {
    document_->PictureChanged();
    updateEditCommands();
}

void MapEditor::Undo() {
    // Only an undo that took place shows the document again; the same holds for Redo.
    if (document_->Undo()) showDocument();
}

void MapEditor::Redo() {
    if (document_->Redo()) showDocument();
}

void MapEditor::discardChanges() {
    // A pending paste is dropped with the rest, so closing does not place it afterwards.
    control_->followMouseWithPaste(false);
    // A failed discard shows its message as a warning, but the document is shown again and the
    // modified mark updated either way.
    const Status restored = document_->Discard();
    if (!restored) mainWindow()->userInterface().MsgBox(restored.Message(), MessageIcon::Warning);
    showDocument();
    updateModifiedMark();
}

// ---- Strips ----

void MapEditor::scrollStrip(int& start, FileKind kind, bool lastEmpty, int direction) {
    // A forward move is refused when the last slot is empty. The search steps from start +
    // direction in that direction to the next used entry of the strip's kind; with none found
    // start stays. With tiles at 2, 5 and 9, start 5 and direction -1 checks 4, 3, then 2, so
    // start becomes 2.
    if (direction > 0 && lastEmpty) return;
    const Project& p = mainWindow()->project();
    for (int n = start + direction; n >= 1 && n < MaxFiles; n += direction) {
        if (!p.File(n).IsFree() && p.File(n).Kind == kind) {
            start = n;
            break;
        }
    }
    if (kind == FileKind::Tile)
        ShowGenTiles();
    else
        ShowGenSprites();
}

// Fills the slots in order with the tile entries from tileStripStart_ (at least 1), skipping other
// kinds; the slots left over are cleared and lose their names, which is what the right arrow
// checks.
void MapEditor::ShowGenTiles() {
    const Project& p = mainWindow()->project();
    std::size_t k = 0;
    for (int n = std::max(1, tileStripStart_); n <= MaxFiles && k < tileSlots_.size(); ++n) {
        const ProjectFile& f = p.File(n);
        if (f.IsFree() || f.Kind != FileKind::Tile) continue;
        tileSlots_[k]->showTile(f.Tile);
        tileSlots_[k]->setName(ToQ(f.Name));
        ++k;
    }
    for (; k < tileSlots_.size(); ++k) {
        tileSlots_[k]->clearTile();
        tileSlots_[k]->setName(QString());
    }
}

// The timer is stopped so no tick sees half-filled slots, and filling_ silences the combo handler
// while combos are cleared and refilled. ResolveAllFrames needs the project as writable, hence p
// beside the read-only view.
void MapEditor::ShowGenSprites() {
    spriteAnimTimer_.stop();
    Project& p = mainWindow()->project();
    const Project& view = p;
    filling_ = true;
    std::size_t k = 0;
    for (int n = std::max(1, spriteStripStart_); n <= MaxFiles && k < spriteSlots_.size(); ++n) {
        if (view.File(n).IsFree() || view.File(n).Kind != FileKind::Sprite) continue;
        SpriteData& s = p.File(n).Sprite;
        sprites::ResolveAllFrames(p, s);
        SpriteSlotState& st = slotState_[k];
        // The shown action's text is kept only when the slot still holds the same entry number; a
        // slot that now shows another sprite starts at its first action.
        const QString chosen = st.sprite == n ? actCombos_[k]->currentText() : QString();
        st = {n, 1, 1, 0};
        spriteSlots_[k]->setName(ToQ(view.File(n).Name));
        actCombos_[k]->clear();
        actCombos_[k]->addItems(actionNames(n));
        // The slot keeps the action it showed when the sprite is still there.
        const int keep = actCombos_[k]->findText(chosen);
        actCombos_[k]->setCurrentIndex(keep >= 0 ? keep : 0);
        const int first = sprites::FirstFrameOf(s, actCombos_[k]->currentIndex() + 1);
        st.first = st.current = first != 0 ? first : 1;
        ++k;
    }
    for (; k < spriteSlots_.size(); ++k) {
        slotState_[k] = {};
        spriteSlots_[k]->clearTile();
        spriteSlots_[k]->setName(QString());
        actCombos_[k]->clear();
    }
    filling_ = false;
    spriteAnimStep();
    // The timer restarts only while the window is open, so a refresh after closeEvent does not
    // revive it.
    if (!closed_) spriteAnimTimer_.start();
}

// For each filled slot, a positive countdown only counts down. Otherwise the countdown is set from
// the duration, minus 1 and never below 0, of the frame current before the step, the slot moves to
// the action's next frame and shows that frame's tile. A duration of 3 thus gives two idle steps
// of 300 ms after the change. A frame with no action clears the slot.
void MapEditor::spriteAnimStep() {
    const Project& p = mainWindow()->project();
    for (std::size_t k = 0; k < spriteSlots_.size(); ++k) {
        SpriteSlotState& st = slotState_[k];
        if (st.sprite == 0) continue;
        const SpriteData& s = p.File(st.sprite).Sprite;
        const int action = actCombos_[k]->currentIndex() + 1;
        if (st.countdown > 0) {
            --st.countdown;
            continue;
        }
        st.countdown = std::max(0, sprites::ActionAt(s, st.current) != 0
                                       ? sprites::FrameAt(s, st.current).duration - 1
                                       : 0);
        st.current = sprites::NextFrameInAction(s, action, st.first, st.current);
        const ProjectFile* t = sprites::ActionAt(s, st.current) != 0
                                   ? sprites::FrameTile(p, sprites::FrameAt(s, st.current))
                                   : nullptr;
        if (t)
            spriteSlots_[k]->showTile(t->Tile);
        else
            spriteSlots_[k]->clearTile();
    }
}

// ---- Grid ----

void MapEditor::RefreshFlex() {
    // Every row gets fresh items; rows past Count are only enabled and selectable, so they cannot
    // be edited. filling_ keeps these writes from reaching applyRow.
    filling_ = true;
    grid_->clearContents();
    const Project& p = mainWindow()->project();
    const sprites::MapSprites& placed = control_->placements();
    for (int r = 1; r <= GridRows; ++r) {
        const bool used = r <= placed.Count();
        for (int c = 0; c < ColumnCount; ++c) {
            auto* item = new QTableWidgetItem;
            if (!used) item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            grid_->setItem(r - 1, c, item);
        }
        if (!used) continue;
        const sprites::Placement& pl = placed.At(r);
        // A placement whose sprite entry is gone or no longer a sprite shows its stored sprite and
        // action names, so the grid still says what it referred to.
        const bool known = pl.sprite != 0 && !p.File(pl.sprite).IsFree() &&
                           p.File(pl.sprite).Kind == FileKind::Sprite;
        const SpriteData* s = known ? &p.File(pl.sprite).Sprite : nullptr;
        // The action name comes from the sprite when the action number is within its actionCount,
        // otherwise from the name stored in the placement.
        const std::string action =
            s && pl.action >= 1 && pl.action <= s->actionCount
                ? s->actionNames[static_cast<std::size_t>(pl.action - 1)].Trimmed()
                : pl.actionName.Trimmed();
        grid_->item(r - 1, ColName)->setText(ToQ(pl.name.Trimmed()));
        grid_->item(r - 1, ColSprite)->setText(ToQ(known ? p.File(pl.sprite).Name : pl.spriteName));
        grid_->item(r - 1, ColX)->setText(QString::number(pl.x));
        grid_->item(r - 1, ColY)->setText(QString::number(pl.y));
        grid_->item(r - 1, ColAction)->setText(ToQ(action));
        grid_->item(r - 1, ColVisible)
            ->setText(pl.visible ? QStringLiteral("True") : QStringLiteral("False"));
    }
    filling_ = false;
}

// Rows past Count are ignored. All six cells are read, a missing item counting as empty; X and Y
// go through LineValue, and Visible is true only for "True" after trimming both ends.
void MapEditor::applyRow(int row) {
    if (row < 1 || row > document_->Placements().Count()) return;
    auto cell = [&](int c) {
        return FromQ(grid_->item(row - 1, c) ? grid_->item(row - 1, c)->text() : QString());
    };
    document_->ApplyRow(row, {cell(ColName), cell(ColSprite), library::LineValue(cell(ColX)),
                              library::LineValue(cell(ColY)), cell(ColAction),
                              TrimLeft(TrimRight(cell(ColVisible))) == "True"});
    control_->update();
    updateEditCommands();
}

void MapEditor::removeSprite() {
    // currentRow is -1 with no current cell, giving row 0, which the next check refuses.
    const int row = grid_->currentRow() + 1;
    if (row < 1 || row > document_->Placements().Count()) return;
    document_->RemovePlacement(row);
    // The grid is rebuilt because the rows below the removed one move up.
    RefreshFlex();
    control_->update();
    updateEditCommands();
}

// ---- Drops ----

void MapEditor::dropTile(const QString& name, int x, int y) {
    // Any pending paste is placed first, even when the name turns out not to be a tile. The tile
    // is copied into the shared selection clipboard as a size x size block, the Move tool is
    // chosen, and the paste starts at the drop point and follows the mouse until a click places
    // it.
    control_->PastingKaydet();
    Project& p = mainWindow()->project();
    const int n = p.FindByName(FromQ(name));
    if (n == 0 || p.File(n).Kind != FileKind::Tile) return;
    const TileData& tile = p.File(n).Tile;
    graphics::SelectionClipboard& clip = Screen::selectionClipboard();
    clip.width = clip.height = tile.size;
    clip.pixels.assign(static_cast<std::size_t>(tile.size * tile.size), 0);
    for (int i = 0; i < tile.size; ++i)
        for (int j = 0; j < tile.size; ++j)
            clip.pixels[static_cast<std::size_t>(i * tile.size + j)] = tile.At(i, j);
    ToolBox::of(*mainWindow())->ToolSelect(graphics::ToolMove);
    control_->PastingYap(x, y, true);
    control_->followMouseWithPaste(true);
    updateEditCommands();
}

void MapEditor::dropSprite(const QString& name, int x, int y) {
    // A strip that missed a change (a sprite removed, renamed or replaced) is shown afresh; a
    // drop of what it showed is refused rather than placing a sprite the user did not see.
    if (spriteStripStale()) {
        // The strip is redrawn so the user sees the current sprites; nothing is placed.
        ShowGenSprites();
        mainWindow()->status(2, tr("%1 is no longer in the project").arg(name));
        return;
    }
    // The drop is matched to a slot by name and placed with that slot's chosen action (combo index
    // plus 1); a name that matches no filled slot places nothing.
    for (std::size_t k = 0; k < spriteSlots_.size(); ++k) {
        const SpriteSlotState& st = slotState_[k];
        if (st.sprite == 0 || spriteSlots_[k]->name() != name) continue;
        const Status added =
            document_->AddPlacement(st.sprite, actCombos_[k]->currentIndex() + 1, x, y);
        if (!added) {
            mainWindow()->status(2, ToQ(added.Message()));
            return;
        }
        // The control's timer is started only when "Show animated sprites" is checked.
        if (animated_->isChecked()) control_->SetSprCizdiriciTimer(true);
        RefreshFlex();
        control_->update();
        updateEditCommands();
        return;
    }
}

// ---- Size and camera ----

void MapEditor::showSizes() {
    // A camera box is rewritten only when its number differs from the document or it is empty, so
    // text typed as "007" for a left of 7 is kept as typed.
    const sprites::MapInfo& i = info();
    lblWidth_->setText(QString::number(i.width));
    lblHeight_->setText(QString::number(i.height));
    if (txtLeft_->text().toInt() != i.left || txtLeft_->text().isEmpty())
        txtLeft_->setText(QString::number(i.left));
    if (txtTop_->text().toInt() != i.top || txtTop_->text().isEmpty())
        txtTop_->setText(QString::number(i.top));
}

void MapEditor::changeSize(int dw, int dh) {
    // The document applies the change within its own limits; the control and labels then read the
    // resulting size back from info().
    document_->ChangeSize(dw, dh);
    control_->setMapSize(info().width, info().height);
    showSizes();
    updateEditCommands();
}

void MapEditor::setCamera(int left, int top) {
    // The document is updated first, and the control's outlines then follow the same values.
    document_->SetCamera(left, top);
    control_->setCamera(left, top);
    showSizes();
    updateEditCommands();
}

// ---- Edit commands ----

bool MapEditor::handles(EditCommand) const { return true; }

void MapEditor::Cut() {
    // A note means the selection was shortened to one screen; it goes to the second status text.
    const QString note = control_->Copy(true);
    if (!note.isEmpty()) mainWindow()->status(2, note);
    updateEditCommands();
}

void MapEditor::Copy() {
    const QString note = control_->Copy(false);
    if (!note.isEmpty()) mainWindow()->status(2, note);
    updateEditCommands();
}

void MapEditor::Paste() {
    // With nothing in the clipboard nothing happens. The paste starts at map pixel (1, 1) and,
    // unlike a tile drop, does not follow the mouse.
    if (!Screen::selectionClipboard().HasArea()) return;
    ToolBox::of(*mainWindow())->ToolSelect(graphics::ToolMove);
    control_->PastingYap(1, 1);
    updateEditCommands();
}

void MapEditor::SelectAll() {
    control_->SelectAll();
    updateEditCommands();
}

// Each edit command listed gets a state; nullopt is reached only for a value outside these cases.
std::optional<CommandState> MapEditor::commandState(EditCommand c) const {
    switch (c) {
        case EditCommand::Cut:
        case EditCommand::Copy:
            return CommandState{control_->selectVar(), {}};
        case EditCommand::Paste:
            return CommandState{Screen::selectionClipboard().HasArea(), {}};
        case EditCommand::Undo:
            return CommandState{document_->CanUndo(), {}};
        case EditCommand::Redo:
            return CommandState{document_->CanRedo(), {}};
        case EditCommand::SelectAll:
            return CommandState{true, {}};
    }
    return std::nullopt;
}

void MapEditor::updateEditCommands() { commandStateChanged(); }

void MapEditor::activated() {
    MainWindow& main = *mainWindow();
    ToolBox* box = ToolBox::of(main);
    box->setTarget(nullptr);
    // The first status text names the map being edited; the second is cleared.
    main.status(1, QStringLiteral("Editing ") + caption());
    main.status(2, QString());
}

void MapEditor::deactivated() {}

// Removing a member reaches the editors as a tile-list refresh: the sprite strip and the
// placements follow too when they showed what changed.
void MapEditor::refreshTileList() {
    // Tiles are always redrawn; the sprite strip and the document follow only when the strip no
    // longer matches the project.
    ShowGenTiles();
    if (spriteStripStale()) refreshSpriteList();
}

void MapEditor::refreshSpriteList() {
    // The strip is refilled first, then the document is told the project changed, and showDocument
    // shows the grid and picture that result.
    ShowGenSprites();
    // A sprite editor may have renamed or deleted an action that this map shows, or a sprite
    // placed here was renamed or removed.
    document_->ProjectChanged();
    showDocument();
}

// Walks the project as ShowGenSprites does and compares each slot's entry number and name; any
// difference, or a filled slot past the last sprite, means stale. A sprite renamed elsewhere makes
// its slot's name differ, so this returns true.
bool MapEditor::spriteStripStale() const {
    const Project& p = mainWindow()->project();
    std::size_t k = 0;
    for (int n = std::max(1, spriteStripStart_); n <= MaxFiles && k < spriteSlots_.size(); ++n) {
        if (p.File(n).IsFree() || p.File(n).Kind != FileKind::Sprite) continue;
        if (slotState_[k].sprite != n || spriteSlots_[k]->name() != ToQ(p.File(n).Name))
            return true;
        ++k;
    }
    for (; k < spriteSlots_.size(); ++k)
        if (slotState_[k].sprite != 0) return true;
    return false;
}

void MapEditor::closeEvent(QCloseEvent* e) {
    MainWindow& main = *mainWindow();
    // Both timers stop first so no tick runs after closing; closed_ keeps ShowGenSprites from
    // starting the strip timer again.
    spriteAnimTimer_.stop();
    control_->SetSprCizdiriciTimer(false);
    // A pending paste is placed (and stored, as every change is); nothing else is written, so
    // a map only looked at stays unmodified.
    control_->PastingKaydet();
    ProjectFile& f = main.project().File(fileNumber());
    // The open flag is cleared only when the entry is still a map.
    if (!f.IsFree() && f.Kind == FileKind::Map) f.IsOpen = false;
    closed_ = true;
    ToolBox::hideUnlessEditorsOpen(main);
    e->accept();
}

// ---- Commands ----

MapEditor* NewMap(MainWindow& main) {
    // With no free entry only the explorer is updated; with no free run of map bitmaps a message
    // is shown. Both checks come before anything is written, so a failure leaves the project
    // unchanged.
    Project& p = main.project();
    const int n = p.FreeEntry();
    if (n == 0) {
        main.explorer()->Update();
        return nullptr;
    }
    const int link = p.FreeMapRun();
    if (link == 0) {
        main.userInterface().MsgBox(Project::PoolFullMessage);
        return nullptr;
    }
    ProjectFile& f = p.File(n);
    f.FullPath.clear();
    f.FileName.clear();
    f.Name = p.NewName(NameKind::Map);
    f.Kind = FileKind::Map;
    f.Text.clear();
    f.Link = static_cast<int16_t>(link);
    // Each of the MapBlocks bitmaps from link on is reset to an empty ScreenWidth x ScreenHeight
    // bitmap.
    for (int k = 0; k < MapBlocks; ++k) {
        TiBitmapData& b = p.Bitmap(link + k);
        b = TiBitmapData{};
        b.width = ScreenWidth;
        b.height = ScreenHeight;
    }
    // A new map starts unmodified and unsaved; the editor is then added, shown with the tool box,
    // and activated after the explorer and tile lists are refreshed.
    f.Modified = false;
    f.Saved = false;
    f.IsOpen = true;
    auto* w = new MapEditor(&main, n);
    main.addChild(w, ToQ(f.Name));
    ToolBox::of(main)->showToolbox();
    main.explorer()->Update();
    main.refreshTileLists();
    main.activateChild(w);
    return w;
}

void RegisterMapEditor(MainWindow& main) {
    // Opens an existing map: unlike NewMap, it neither refreshes the explorer nor activates the
    // window.
    RegisterEditor(FileKind::Map, [](MainWindow& m, int fileNumber) -> ChildWindow* {
        auto* w = new MapEditor(&m, fileNumber);
        m.addChild(w, ToQ(m.project().File(fileNumber).Name));
        ToolBox::of(m)->showToolbox();
        return w;
    });
    auto* newMap = new QAction(QObject::tr("Map"), &main);
    newMap->setObjectName(QStringLiteral("mnuNewMap"));
    QObject::connect(newMap, &QAction::triggered, &main, [&main] { NewMap(main); });
    // The New > Map action is added to the File > New menu and to the New button's menu, each only
    // when it is found.
    if (auto* fileNew = main.findChild<QMenu*>(QStringLiteral("mnuFileNew")))
        fileNew->addAction(newMap);
    if (auto* newButton = main.findChild<QToolButton*>(QStringLiteral("New"));
        newButton && newButton->menu())
        newButton->menu()->addAction(newMap);
}

}  // namespace qor::studio
