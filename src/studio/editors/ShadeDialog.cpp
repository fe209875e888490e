// The shade dialog: rule editing, presets and the live before/after preview.
#include "studio/editors/ShadeDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "studio/editors/TileControl.h"

namespace qor::studio {
namespace {

// Display colours of the colour boxes, by code.
constexpr uint32_t BoxColors[5] = {0x8080FF, 0xFFFFFF, 0xE0E0E0, 0x808080, 0x000000};
// Places of the eight neighbour boxes around the centre (row, column), by direction.
constexpr int NeighbourCells[8][2] = {{0, 0}, {0, 1}, {0, 2}, {1, 2},
                                      {2, 2}, {2, 1}, {2, 0}, {1, 0}};

}  // namespace

// The dialog keeps source_ unchanged and derives result_ from it. Building the rule boxes and
// previews first matters: choosePreset below uses neighbours_, colors_ and after_, which makeRule
// and makePreviews fill in.
ShadeDialog::ShadeDialog(const TileData& source, QWidget* parent)
    : QDialog(parent), source_(source), result_(source) {
    setObjectName(QStringLiteral("frmOmbre"));
    setWindowTitle(tr("Shade"));
    auto* layout = new QVBoxLayout(this);
    combo_ = new QComboBox(this);
    combo_->setObjectName(QStringLiteral("Combo1"));
    combo_->setEditable(true);  // shows "User" after a manual change
    for (std::string_view name : graphics::ShadePresetNames)
        combo_->addItem(QString::fromLatin1(name.data(), int(name.size())));
    layout->addWidget(combo_);
    auto* row = new QHBoxLayout;
    row->addWidget(makeRule());
    row->addWidget(makePreviews());
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* apply = buttons->addButton(tr("Apply"), QDialogButtonBox::AcceptRole);
    apply->setObjectName(QStringLiteral("Apply"));
    QPushButton* cancel = buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // activated fires only on a user choice, so setting the text in choosePreset or userChange
    // does not re-apply a preset.
    connect(combo_, &QComboBox::activated, this,
            [this](int i) { choosePreset(combo_->itemText(i)); });

    // Both previews start on the source. choosePreset then loads the starting preset into rule_,
    // syncs the boxes and redraws the after preview.
    before_->showTile(source_);
    after_->showTile(source_);
    choosePreset(QStringLiteral("Ombre"));
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Five clickable colour boxes. Boxes 0 and 1 sit alone on rows 0 and 1, and boxes 2 to 4 share row
// 2 in columns 1 to 3 (i = 4 gives column 3). Only rows 0 to 2 get a text label.
QWidget* ShadeDialog::makeRule() {
    auto* box = new QGroupBox(this);
    auto* grid = new QGridLayout(box);
    const char* labels[5] = {"When a pixel is", "change its neighbors to", "if their color is", "",
                             ""};
    for (int i = 0; i < 5; ++i) {
        auto* colour = new QLabel(box);
        colour->setObjectName(QStringLiteral("pixCol%1").arg(i));
        colour->setFixedSize(20, 20);
        colour->setFrameShape(QFrame::Box);
        colour->setCursor(Qt::PointingHandCursor);
        colour->installEventFilter(this);
        colors_[static_cast<size_t>(i)] = colour;
        const int r = i < 2 ? i : 2;
        if (i <= 2) grid->addWidget(new QLabel(tr(labels[i]), box), r, 0);
        grid->addWidget(colour, r, 1 + (i < 2 ? 0 : i - 2));
    }
    auto* around = new QGridLayout;
    around->setSpacing(2);
    auto* centre = new QLabel(box);
    centre->setFixedSize(16, 16);
    centre->setStyleSheet(QStringLiteral("background: black;"));
    around->addWidget(centre, 1, 1);
    // Eight checkboxes ring a black centre cell, placed in the direction order of NeighbourCells:
    // top-left, then clockwise.
    for (int d = 0; d < 8; ++d) {
        auto* c = new QCheckBox(box);
        c->setObjectName(QStringLiteral("pix_check%1").arg(d));
        // Only clicked is used, so the programmatic setChecked in choosePreset leaves the combo
        // text alone and does not recompute once per box.
        connect(c, &QCheckBox::clicked, this, [this, d](bool on) {
            rule_.neighbours[static_cast<size_t>(d)] = on;
            userChange();
            recompute();
        });
        neighbours_[static_cast<size_t>(d)] = c;
        around->addWidget(c, NeighbourCells[d][0], NeighbourCells[d][1]);
    }
    // The neighbour ring takes row 3 across all four columns, under the colour rows.
    grid->addLayout(around, 3, 0, 1, 4);
    return box;
}

// Builds the Before and After tiles side by side, each with a Grid checkbox that starts checked
// and toggles that tile's grid.
QWidget* ShadeDialog::makePreviews() {
    auto* box = new QWidget(this);
    auto* grid = new QGridLayout(box);
    const QString names[2] = {tr("Before"), tr("After")};
    for (int i = 0; i < 2; ++i) {
        auto* tile = new TileControl(box);
        tile->setObjectName(i == 0 ? QStringLiteral("Tile1") : QStringLiteral("Tile2"));
        tile->setFixedSize(128, 128);
        auto* gridCheck = new QCheckBox(tr("Grid"), box);
        gridCheck->setChecked(true);
        connect(gridCheck, &QCheckBox::toggled, tile, &TileControl::setQuadrillage);
        grid->addWidget(new QLabel(names[i], box), 0, i);
        grid->addWidget(tile, 1, i);
        grid->addWidget(gridCheck, 2, i);
        (i == 0 ? before_ : after_) = tile;
    }
    return box;
}

// Returns a reference, so callers can change the rule colour in place. Box 0 is rule_.when, box 1
// is rule_.paint, and boxes 2 to 4 are over[0] to over[2].
int16_t& ShadeDialog::colorOf(int box) {
    if (box == 0) return rule_.when;
    if (box == 1) return rule_.paint;
    return rule_.over[static_cast<size_t>(box - 2)];
}

void ShadeDialog::choosePreset(const QString& name) {
    const std::string preset = name.toStdString();
    // The preset is applied on top of the current rule_, which is passed in as the base.
    rule_ = graphics::ApplyPreset(preset, rule_);
    // The combo is editable, so this also works for a name that is not in its list.
    combo_->setCurrentText(name);
    for (int d = 0; d < 8; ++d)
        neighbours_[static_cast<size_t>(d)]->setChecked(rule_.neighbours[static_cast<size_t>(d)]);
    paintColorBoxes();
    recompute();
}

// Any manual edit relabels the combo with the user preset name.
void ShadeDialog::userChange() {
    combo_->setCurrentText(QString::fromLatin1(graphics::ShadeUserPreset.data(),
                                               int(graphics::ShadeUserPreset.size())));
}

// Each box's code indexes BoxColors, so every rule colour must be a code from 0 to 4.
void ShadeDialog::paintColorBoxes() {
    for (int i = 0; i < 5; ++i) {
        const int16_t code = colorOf(i);
        colors_[static_cast<size_t>(i)]->setStyleSheet(
            QStringLiteral("background: #%1;").arg(BoxColors[code], 6, 16, QLatin1Char('0')));
    }
}

// Always shades from the untouched source_, so repeated changes never stack on an earlier result.
void ShadeDialog::recompute() {
    result_ = graphics::ApplyShade(source_, rule_);
    after_->showTile(result_);
}

// A press on one of the five colour boxes moves its code to the next shade colour, then repaints
// the boxes and the after preview.
bool ShadeDialog::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::MouseButtonPress) {
        for (int i = 0; i < 5; ++i) {
            if (o != colors_[static_cast<size_t>(i)]) continue;
            userChange();
            int16_t& code = colorOf(i);
            code = graphics::NextShadeColor(code);
            paintColorBoxes();
            recompute();
            // Consumes the press. Events on any other object, and other event types, go to the
            // base filter.
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

}  // namespace qor::studio
