// The toolbox: tool, colour and transform buttons over the shared drawing state.
#include "studio/editors/ToolBox.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/project/Project.h"
#include "studio/editors/TileEditor.h"
#include "studio/workspace/MainWindow.h"

namespace qor::studio {
namespace {

using graphics::TileTransform;
using graphics::Tool;

// Button pictures, drawn as the pixel art they edit: '#' is ink. Same order as graphics::Tools
// and graphics::Transforms.
constexpr const char* ToolPictures[6][11] = {
    {"## ## ## ##", "           ", "#         #", "#         #", "           ", "#         #",
     "#         #", "           ", "#         #", "           ", "## ## ## ##"},
    {"     #     ", "    ###    ", "     #     ", "     #     ", " #   #   # ", "###########",
     " #   #   # ", "     #     ", "     #     ", "    ###    ", "     #     "},
    {"         ##", "        ## ", "       ##  ", "      ##   ", "     ##    ", "    ##     ",
     "   ##      ", "  ##       ", " ##        ", "##         ", "#          "},
    {"        ## ", "       #  #", "      #  # ", "     #  #  ", "    #  #   ", "   #  #    ",
     "  #  #     ", " ## #      ", " ####      ", "###        ", "#          "},
    {"    #      ", "   # #     ", "  #   #    ", " #     #   ", "#  ###  #  ", " #######  #",
     "  ######  #", "   ####  ##", "    ##   ##", "          #", "           "},
    {"     ####  ", "    #   ## ", "   #   # # ", "  #   #  # ", " #   #  #  ", "#   #  #   ",
     "#####  #   ", "#   # #    ", "#   ##     ", "#####      ", "           "},
};
// makeTransforms indexes this table with the same position as graphics::Transforms, so each
// transform needs a picture here at the same index.
constexpr const char* TransformPictures[7][11] = {
    {"           ", "    #      ", "   ##      ", "  ###      ", " ##########", "###########",
     " ##########", "  ###      ", "   ##      ", "    #      ", "           "},
    {"           ", "      #    ", "      ##   ", "      ###  ", "########## ", "###########",
     "########## ", "      ###  ", "      ##   ", "      #    ", "           "},
    {"    ###    ", "    ###    ", "    ###    ", "    ###    ", "    ###    ", "    ###    ",
     "###########", " ######### ", "  #######  ", "   #####   ", "     #     "},
    {"     #     ", "   #####   ", "  #######  ", " ######### ", "###########", "    ###    ",
     "    ###    ", "    ###    ", "    ###    ", "    ###    ", "    ###    "},
    {"     #     ", "  #  #  #  ", " ##  #  ## ", "###  #  ###", " ##  #  ## ", "  #  #  #  ",
     "     #     ", "     #     ", "     #     ", "     #     ", "     #     "},
    {"     #     ", "    ###    ", "   #####   ", "           ", "           ", "###########",
     "           ", "           ", "   #####   ", "    ###    ", "     #     "},
    {"   #####   ", "  #     #  ", " #       # ", "#         #", "#         #", "#         #",
     "         # ", "      # #  ", "       ##  ", "      ###  ", "           "},
};

QIcon PictureIcon(const char* const rows[11]) {
    // Each of the 11x11 characters becomes a 2x2 block, giving the 22x22 icon size that MakeButton
    // sets.
    QImage img(22, 22, QImage::Format_ARGB32);
    // A transparent fill lets the button background show through wherever there is no ink.
    img.fill(Qt::transparent);
    QPainter p(&img);
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 11; ++x)
            if (rows[y][x] == '#') p.fillRect(x * 2, y * 2, 2, 2, Qt::black);
    return QIcon(QPixmap::fromImage(img));
}

QIcon SwatchIcon(uint32_t rgb, int side) {
    QPixmap pm(side, side);
    // QColor::fromRgb ignores the top byte of rgb and makes the swatch fully opaque.
    pm.fill(QColor::fromRgb(rgb));
    QPainter p(&pm);
    p.setPen(Qt::darkGray);
    // side-1 keeps the one-pixel border inside the pixmap.
    p.drawRect(0, 0, side - 1, side - 1);
    return QIcon(pm);
}

// These strings serve both as tooltip text and, in installShortcuts, as QKeySequence text, so they
// must stay parseable key names.
QString TransformShortcut(TileTransform t) {
    switch (t) {
        case TileTransform::ShiftLeft:
            return QStringLiteral("Shift+Left");
        case TileTransform::ShiftRight:
            return QStringLiteral("Shift+Right");
        case TileTransform::ShiftDown:
            return QStringLiteral("Shift+Down");
        case TileTransform::ShiftUp:
            return QStringLiteral("Shift+Up");
        case TileTransform::MirrorHorizontal:
            return QStringLiteral("H");
        case TileTransform::MirrorVertical:
            return QStringLiteral("V");
        case TileTransform::Rotate:
            return QStringLiteral("R");
    }
    // Reached only for a value outside the enum; it gives an empty tooltip part and an empty key
    // sequence.
    return {};
}

QToolButton* MakeButton(QWidget* parent, const QString& name, const QIcon& icon,
                        const QString& tip) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setIcon(icon);
    b->setIconSize(QSize(22, 22));
    b->setToolTip(tip);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);  // the editor keeps the keyboard
    return b;
}

}  // namespace

// The dock is a direct child of the main window, so only direct children are searched; unlike of,
// this never creates the dock.
ToolBox* ToolBox::existing(const MainWindow& main) {
    return main.findChild<ToolBox*>(QStringLiteral("ToolBoxForm"), Qt::FindDirectChildrenOnly);
}

ToolBox* ToolBox::of(MainWindow& main) {
    if (ToolBox* t = existing(main)) return t;
    auto* t = new ToolBox(main);
    main.addDockWidget(Qt::LeftDockWidgetArea, t);
    // A new toolbox starts hidden; showToolbox makes it visible.
    t->hide();
    return t;
}

ToolBox::ToolBox(MainWindow& main) : QDockWidget(tr("Tools"), &main), main_(main) {
    setObjectName(QStringLiteral("ToolBoxForm"));
    setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable |
                QDockWidget::DockWidgetClosable);
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(makeTools());
    layout->addWidget(makeSwatches());
    layout->addWidget(makeTransforms());
    layout->addStretch(1);
    setWidget(body);
    // The state is opened before the buttons are synchronised. ToolSelect and selectColor then
    // check the matching button and show the colour, and emit nothing because the values already
    // equal the state.
    state_.Open();
    ToolSelect(static_cast<int>(state_.CurrentTool));
    selectColor(state_.CurrentColor);
}

QWidget* ToolBox::makeTools() {
    auto* bar = new QWidget(this);
    auto* grid = new QGridLayout(bar);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(1);
    tools_ = new QButtonGroup(this);
    tools_->setExclusive(true);
    // Button ids start at 1 (i+1), so idClicked passes the same number ToolSelect casts to Tool.
    // Buttons sit three per row, so i=4 lands at row 1, column 1.
    for (int i = 0; i < graphics::ToolCount; ++i) {
        const auto& info = graphics::Tools[static_cast<size_t>(i)];
        const QString tip = QStringLiteral("%1 (%2)")
                                .arg(QString::fromLatin1(info.name.data(), int(info.name.size())))
                                .arg(QChar::fromLatin1(info.key));
        QToolButton* b =
            MakeButton(bar, QStringLiteral("tool%1").arg(i + 1), PictureIcon(ToolPictures[i]), tip);
        b->setCheckable(true);
        tools_->addButton(b, i + 1);
        grid->addWidget(b, i / 3, i % 3);
    }
    connect(tools_, &QButtonGroup::idClicked, this, &ToolBox::ToolSelect);
    return bar;
}

QWidget* ToolBox::makeSwatches() {
    auto* box = new QWidget(this);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 6, 0, 6);
    auto* row = new QHBoxLayout;
    row->setSpacing(1);
    for (int code = 0; code < 5; ++code) {
        const auto& info = graphics::Swatches[static_cast<size_t>(code)];
        // The tooltip shows the swatch name with its code, and that digit is also its key in
        // installShortcuts.
        const QString tip = QStringLiteral("%1 (%2)")
                                .arg(QString::fromLatin1(info.name.data(), int(info.name.size())))
                                .arg(code);
        QToolButton* b =
            MakeButton(box, QStringLiteral("swatch%1").arg(code), SwatchIcon(info.rgb, 16), tip);
        b->setIconSize(QSize(16, 16));
        // Swatch buttons are not checkable; the current colour is shown in the current_ label and
        // the name label instead.
        connect(b, &QToolButton::clicked, this, [this, code] { selectColor(int16_t(code)); });
        swatches_[static_cast<size_t>(code)] = b;
        row->addWidget(b);
    }
    row->addStretch(1);
    v->addLayout(row);
    auto* now = new QHBoxLayout;
    current_ = new QLabel(box);
    current_->setObjectName(QStringLiteral("CurrentColor"));
    current_->setFixedSize(28, 28);
    colorName_ = new QLabel(box);
    colorName_->setObjectName(QStringLiteral("ColorName"));
    now->addWidget(current_);
    now->addWidget(colorName_, 1);
    v->addLayout(now);
    return box;
}

QWidget* ToolBox::makeTransforms() {
    auto* bar = new QWidget(this);
    auto* grid = new QGridLayout(bar);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(1);
    for (size_t i = 0; i < graphics::Transforms.size(); ++i) {
        const auto& info = graphics::Transforms[i];
        const QString tip =
            QStringLiteral("%1 (%2)")
                .arg(QString::fromLatin1(info.toolTip.data(), int(info.toolTip.size())))
                .arg(TransformShortcut(info.transform));
        QToolButton* b = MakeButton(bar, QString::fromLatin1(info.key.data(), int(info.key.size())),
                                    PictureIcon(TransformPictures[i]), tip);
        // Buttons sit four per row, so i=5 lands at row 1, column 1; each lambda captures its
        // transform by value.
        connect(b, &QToolButton::clicked, this, [this, t = info.transform] { transform(t); });
        transforms_[i] = b;
        grid->addWidget(b, int(i) / 4, int(i) % 4);
    }
    return bar;
}

QAbstractButton* ToolBox::toolButton(int n) const { return tools_->button(n); }
QAbstractButton* ToolBox::swatchButton(int code) const {
    // Codes outside 0..4 give null instead of reading past the array.
    return code >= 0 && code < 5 ? swatches_[static_cast<size_t>(code)] : nullptr;
}
QAbstractButton* ToolBox::transformButton(TileTransform t) const {
    return transforms_[static_cast<size_t>(t)];
}
QString ToolBox::colorName() const { return colorName_->text(); }

void ToolBox::ToolSelect(int n) {
    // Out-of-range numbers are ignored. The button is checked even when the tool is unchanged, so
    // a key press and the group stay in step; toolChanged fires only on a real change.
    if (n < 1 || n > graphics::ToolCount) return;
    if (QAbstractButton* b = tools_->button(n)) b->setChecked(true);
    const Tool tool = static_cast<Tool>(n);
    if (state_.CurrentTool == tool) return;
    state_.CurrentTool = tool;
    emit toolChanged(tool);
}

void ToolBox::selectColor(int16_t code) {
    // Invalid codes are ignored. The display is updated before the equality check, so the
    // constructor shows the initial colour even though the state already holds it.
    if (!graphics::IsColorCode(code)) return;
    const auto& info = graphics::Swatches[static_cast<size_t>(code)];
    current_->setPixmap(SwatchIcon(info.rgb, 28).pixmap(28, 28));
    colorName_->setText(QString::fromLatin1(info.name.data(), int(info.name.size())));
    if (state_.CurrentColor == code) return;
    state_.CurrentColor = code;
    emit colorChanged(code);
}

void ToolBox::setTarget(ChildWindow* target) {
    target_ = target;
    // The title is refreshed straight away so it names the new target.
    KiminIcin();
}

void ToolBox::KiminIcin() {
    // The title names the target's caption, or reads Tools when there is no target.
    setWindowTitle(target_ ? tr("For:") + target_->caption() : tr("Tools"));
}

void ToolBox::showToolbox() {
    show();
    // raise brings a floating or tabbed dock to the front.
    raise();
}

void ToolBox::hideUnlessEditorsOpen(MainWindow& main) {
    ToolBox* t = existing(main);
    if (!t) return;
    const Project& p = main.project();
    // Entries run from 1 to MaxFiles; the dock stays visible while any open tile, TiBitmap or map
    // entry remains.
    for (int n = 1; n <= MaxFiles; ++n) {
        const ProjectFile& f = p.File(n);
        if (!f.IsFree() && f.IsOpen &&
            (f.Kind == FileKind::Tile || f.Kind == FileKind::TiBitmap || f.Kind == FileKind::Map))
            return;
    }
    t->hide();
}

void ToolBox::transform(TileTransform t) {
    // Only tile editors accept transforms; with any other target, or none, an information message
    // is shown instead.
    auto* editor = qobject_cast<TileEditor*>(target_.data());
    if (!editor) {
        main_.userInterface().MsgBox("These functions are only for the Tile Editor",
                                     MessageIcon::Information, "QOR");
        return;
    }
    editor->applyTransform(t);
}

void ToolBox::installShortcuts(QWidget* editor, bool withTransforms) {
    // Shortcuts are children of the editor and fire only while focus is inside it, so each editor
    // window carries its own set.
    auto add = [editor](const QKeySequence& key, auto fn) {
        auto* s = new QShortcut(key, editor);
        s->setContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(s, &QShortcut::activated, editor, fn);
    };
    // Through self, shortcuts that outlive the toolbox do nothing instead of calling a destroyed
    // object.
    QPointer<ToolBox> self(this);
    for (int i = 0; i < graphics::ToolCount; ++i)
        add(QKeySequence(QChar::fromLatin1(graphics::Tools[static_cast<size_t>(i)].key)),
            [self, i] {
                if (self) self->ToolSelect(i + 1);
            });
    // Digits 0 to 4 select the matching colour codes.
    for (int code = 0; code < 5; ++code)
        add(QKeySequence(QString::number(code)), [self, code] {
            if (self) self->selectColor(int16_t(code));
        });
    // Without transforms, the editor gets only the tool and colour keys.
    if (!withTransforms) return;
    for (const auto& info : graphics::Transforms)
        add(QKeySequence(TransformShortcut(info.transform)), [self, t = info.transform] {
            if (self) self->transform(t);
        });
}

}  // namespace qor::studio
