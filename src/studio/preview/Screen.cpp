// The screen control: paints a ScreenPicture, turns the mouse into its tool calls, runs the
// marching ants and raises Change.
#include "studio/preview/Screen.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace qor::studio {

using graphics::Button;

namespace {

// Timer period in milliseconds between steps of the marching ants around a selection.
constexpr int kAntsInterval = 30;
const QColor kAntsColor(0x00, 0x40, 0x40);

// Maps the one button that caused a press or release; middle and extra buttons give None, so a
// press with them starts no drawing.
Button ButtonOf(Qt::MouseButton b) {
    if (b == Qt::LeftButton) return Button::Left;
    if (b == Qt::RightButton) return Button::Right;
    return Button::None;
}

// Reads the mask of buttons still held; with both down, Left wins. Mouse moves use it only to tell
// whether any button is still held.
Button HeldOf(Qt::MouseButtons b) {
    if (b & Qt::LeftButton) return Button::Left;
    if (b & Qt::RightButton) return Button::Right;
    return Button::None;
}

}  // namespace

// ownPicture_ is declared before picture_, so the reference binds to a picture that already
// exists. image_ is sized to the whole grid, so any visible size set later fits inside it.
Screen::Screen(QWidget* parent, int gridWidth, int gridHeight)
    : QWidget(parent),
      ownPicture_(std::make_unique<graphics::ScreenPicture>(gridWidth, gridHeight)),
      picture_(*ownPicture_),
      image_(gridWidth, gridHeight, QImage::Format_RGB32) {
    setUp();
}

// The document keeps ownership, so ownPicture_ stays null and picture_ refers to the caller's
// object.
Screen::Screen(QWidget* parent, graphics::ScreenPicture& picture)
    : QWidget(parent),
      picture_(picture),
      image_(picture.GridWidth(), picture.GridHeight(), QImage::Format_RGB32) {
    setUp();
}

void Screen::setUp() {
    const int gridWidth = picture_.GridWidth(), gridHeight = picture_.GridHeight();
    setObjectName(QStringLiteral("Screen1"));
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    ants_.setInterval(kAntsInterval);
    connect(&ants_, &QTimer::timeout, this, &Screen::tick);
    // A grid of calculator size takes its visible size from calcSize_, which is 0 by default and
    // gives 160 x 100. Any other grid, such as the map's 960 x 256, shows all of it.
    if (gridWidth == ScreenWidth && gridHeight == ScreenHeight)
        applySize();
    else
        setPictureSize(gridWidth, gridHeight);
    renderAll();
}

// One function-local static, made on first call, so a copy in one screen can be pasted in any
// other.
graphics::SelectionClipboard& Screen::selectionClipboard() {
    static graphics::SelectionClipboard clipboard;
    return clipboard;
}

// Empty functions make currentTool and currentColor fall back to the values set by setTool and
// setColor.
void Screen::setToolSource(std::function<int()> tool, std::function<int16_t()> color) {
    toolSource_ = std::move(tool);
    colorSource_ = std::move(color);
}

// image_ holds final RGB values rather than codes, so a new grey needs a full re-render.
void Screen::setColorA(const QColor& c) {
    colorA_ = c;
    renderAll();
    update();
}

void Screen::setColorB(const QColor& c) {
    colorB_ = c;
    renderAll();
    update();
}

// Clamped so the scale runs from 1 to 8. For example, viewSize 2 on a 160 x 100 picture gives a
// fixed size of 480 x 300.
void Screen::setViewSize(int v) {
    viewSize_ = std::clamp(v, 0, 7);
    setFixedSize(picture_.Width() * scale(), picture_.Height() * scale());
    update();
}

// Any non-zero value counts as 1.
void Screen::setCalcSize(int c) {
    calcSize_ = c == 0 ? 0 : 1;
    applySize();
}

void Screen::applySize() {
    if (calcSize_ == 0)
        setPictureSize(160, 100);
    else
        setPictureSize(ScreenWidth, ScreenHeight);
}

// Only the visible size changes; image_ stays at grid size, and paintEvent clips to the visible
// part.
void Screen::setPictureSize(int width, int height) {
    picture_.SetSize(width, height);
    setFixedSize(picture_.Width() * scale(), picture_.Height() * scale());
    renderAll();
    update();
}

// Codes 0, 1 and any out-of-range code paint white. Only the two greys follow the properties.
QRgb Screen::codeColor(int code) const {
    switch (code) {
        case ColorLightGrey:
            return colorA_.rgb();
        case ColorDarkGrey:
            return colorB_.rgb();
        case ColorBlack:
            return qRgb(0, 0, 0);
        default:
            return qRgb(255, 255, 255);
    }
}

// A non-negative value gets a leading space, so (12, 34) gives " 12; 34" and (-3, 5) gives "-3;
// 5".
QString Screen::coordinateText(int x, int y) {
    auto number = [](int n) {
        return n < 0 ? QString::number(n) : QStringLiteral(" ") + QString::number(n);
    };
    return number(x) + QStringLiteral(";") + number(y);
}

// ---- Rendering ----

void Screen::renderAll() { renderArea(1, 1, picture_.GridWidth(), picture_.GridHeight()); }

// Bounds are 1-based and inclusive. Pixels are stored column by column: with grid height 128,
// pixel (2, 3) is at index 1*128 + 2 = 130. A preview value covers the stored code unless it
// equals kNoPreview.
void Screen::renderArea(int left, int top, int right, int bottom) {
    const QRgb colors[5] = {codeColor(0), codeColor(1), codeColor(2), codeColor(3), codeColor(4)};
    const bool previews = picture_.HasPreview();
    const int gridH = picture_.GridHeight();
    const int16_t* pixels = picture_.Pixels().data();
    for (int y = top; y <= bottom; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image_.scanLine(y - 1));
        for (int x = left; x <= right; ++x) {
            int code = pixels[(x - 1) * gridH + (y - 1)];
            if (previews) {
                const int16_t p = picture_.PreviewAt(x, y);
                if (p != graphics::ScreenPicture::kNoPreview) code = p;
            }
            // A code outside 0 to 4 is drawn in code 0's colour.
            line[x - 1] = code >= 0 && code <= 4 ? colors[code] : colors[0];
        }
    }
}

// Turns an inclusive 1-based pixel range into display points. At scale 2, (3,1)-(4,2) gives
// QRect(4, 0, 4, 4).
QRect Screen::displayRect(int left, int top, int right, int bottom) const {
    const int s = scale();
    return QRect((left - 1) * s, (top - 1) * s, (right - left + 1) * s, (bottom - top + 1) * s);
}

// The corners can lie in any order, so they are put into order first.
QRect Screen::selectionDisplayRect() const {
    const auto a = picture_.Corner1(), b = picture_.Corner2();
    return displayRect(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x),
                       std::max(a.y, b.y));
}

void Screen::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    const int s = scale();
    const QRect area = e->rect();
    // Integer division can cut off cells that are partly exposed at both ends, so two extra cells
    // are added. The result is then clipped to the visible picture.
    const QRect src =
        QRect(area.left() / s, area.top() / s, area.width() / s + 2, area.height() / s + 2)
            .intersected(QRect(0, 0, picture_.Width(), picture_.Height()));
    p.drawImage(QRect(src.x() * s, src.y() * s, src.width() * s, src.height() * s), image_, src);
    if (!picture_.Selecting()) return;
    if (picture_.HasFloating()) {
        // The pending paste or move at the selection's first corner.
        const auto a = picture_.Corner1(), b = picture_.Corner2();
        const int left = std::max(1, std::min(a.x, b.x)), top = std::max(1, std::min(a.y, b.y));
        const int right = std::min(picture_.Width(), std::max(a.x, b.x));
        const int bottom = std::min(picture_.Height(), std::max(a.y, b.y));
        if (right >= left && bottom >= top) {
            // ARGB with a transparent fill lets the picture show through wherever the floating
            // layer holds a code outside 0 to 4.
            QImage floating(right - left + 1, bottom - top + 1, QImage::Format_ARGB32);
            floating.fill(Qt::transparent);
            for (int x = left; x <= right; ++x)
                for (int y = top; y <= bottom; ++y) {
                    const int16_t c = picture_.FloatingAt(x, y);
                    if (c >= 0 && c <= 4) floating.setPixel(x - left, y - top, codeColor(c));
                }
            p.drawImage(displayRect(left, top, right, bottom), floating);
        }
    }
    // The ants are drawn last, so they sit on top of both the picture and the floating layer.
    for (const graphics::PixelPoint& q : picture_.AntPoints())
        p.fillRect((q.x - 1) * s, (q.y - 1) * s, s, s, kAntsColor);
}

// ---- Methods ----

void Screen::Clear() {
    picture_.Clear();
    renderAll();
    update();
    // Clearing can end a selection, and this call stops the ants timer and reports it.
    syncSelection();
}

void Screen::ReDraw() {
    // Drops the preview layer before re-rendering, so lines from earlier previews vanish.
    picture_.ClearPreview();
    renderAll();
    update();
}

void Screen::previewChanged() {
    renderAll();
    update();
}

void Screen::PutBitmap(const TiBitmapData& bitmap, int row, int column) {
    picture_.PutBitmap(bitmap, row, column);
    renderAll();
    update();
}

void Screen::PutFantomTile(const TileData& tile, int row, int column) {
    picture_.PutFantomTile(tile, row, column);
    renderAll();
    update();
}

void Screen::FantomLineCiz(int x1, int y1, int x2, int y2) {
    picture_.FantomLineCiz(x1, y1, x2, y2, currentColor());
    renderAll();
    update();
}

int Screen::DrawString(const QByteArray& text, int row, int column, int16_t color, int font) {
    const int advance =
        picture_.DrawString(std::string_view(text.constData(), static_cast<size_t>(text.size())),
                            row, column, color, font);
    renderAll();
    update();
    // Returns the advance that the picture reports for the drawn text.
    return advance;
}

// Menu-style actions pass raiseNow true, so Change fires at once instead of waiting for a mouse
// release.
void Screen::SelectAll() { afterEdit(picture_.SelectAll(), true); }

void Screen::SelecBaslat() {
    // StartSelection returns no effect, so this method does the selection sync and repaint itself.
    picture_.StartSelection();
    syncSelection();
    update();
}

void Screen::SelecDurdur() { afterEdit(picture_.StopSelection(), true); }

void Screen::Copy(bool cut) { afterEdit(picture_.Copy(selectionClipboard(), cut), true); }

void Screen::PastingYap(bool emptyKeepsPicture) {
    afterEdit(picture_.StartPaste(selectionClipboard(), emptyKeepsPicture), true);
}

TileData Screen::GetTile(int size) {
    TileData tile = picture_.GetTile(size);
    update();
    return tile;
}

// ---- Events ----

void Screen::afterEdit(const graphics::PictureEffect& effect, bool raiseNow) {
    // A request from the move tool's right button is passed on to the toolbox as the selection
    // tool.
    if (effect.switchToSelect) emit toolSwitchRequested(graphics::ToolSelect);
    if (effect.changed) {
        renderAll();
        // Mouse edits pass raiseNow false. The change is only recorded here, and mouseReleaseEvent
        // raises one Change for the whole drag.
        if (raiseNow)
            raiseChange();
        else
            changedDuringPress_ = true;
    } else if (picture_.HasPreview() || !raiseNow) {
        renderAll();  // line previews come and go without changing the picture
    }
    update();
    syncSelection();
}

void Screen::raiseChange() {
    // The scratch bitmap is refreshed only for a grid of calculator size. On other grids Change
    // fires without updating it.
    if (picture_.GridWidth() == ScreenWidth && picture_.GridHeight() == ScreenHeight)
        picture_.ToBitmap(scratch_);
    emit Change();
}

void Screen::syncSelection() {
    const bool on = picture_.Selecting();
    // Acts only when the selection state flips, so repeated calls neither restart the timer nor
    // emit again.
    if (on == wasSelecting_) return;
    wasSelecting_ = on;
    if (on) {
        ants_.start();
    } else {
        ants_.stop();
        update();
    }
    emit selectionChanged(on);
}

void Screen::tick() {
    // The selection ended without a sync, so the timer stops here.
    if (!picture_.Selecting()) {
        syncSelection();
        return;
    }
    picture_.AdvancePhase();
    // Only the four edges change.
    const QRect r = selectionDisplayRect();
    const int s = scale();
    // Four strips, each one scaled pixel thick, are all that is repainted, rather than the whole
    // selection.
    QRegion edges;
    edges += QRect(r.left(), r.top(), r.width(), s);
    edges += QRect(r.left(), r.bottom() - s + 1, r.width(), s);
    edges += QRect(r.left(), r.top(), s, r.height());
    edges += QRect(r.right() - s + 1, r.top(), s, r.height());
    update(edges);
}

QPoint Screen::pixelAt(const QPoint& display) const {
    const int s = scale();
    // Division that rounds down for negative values. At scale 2, -1 gives cell 0, -3 gives cell -1
    // and 3 gives cell 2, so points left of or above the widget map to 0 or less.
    auto cell = [s](int v) { return v >= 0 ? v / s + 1 : (v - s + 1) / s + 1; };
    return {cell(display.x()), cell(display.y())};
}

void Screen::mousePressEvent(QMouseEvent* e) {
    const QPoint p = pixelAt(e->position().toPoint());
    // Emitted before the allowUserDraw check, so the position still reaches listeners when drawing
    // is off.
    emit mouseAt(p.x(), p.y());
    if (!allowUserDraw_) return;
    const Button b = ButtonOf(e->button());
    if (b == Button::None) return;
    pressed_ = true;
    heldButton_ = b;
    // Reset at each press, so only changes from this drag trigger the Change at release.
    changedDuringPress_ = false;
    afterEdit(picture_.MouseDown(b, p.x(), p.y(), currentTool(), currentColor()), false);
}

void Screen::mouseMoveEvent(QMouseEvent* e) {
    const QPoint p = pixelAt(e->position().toPoint());
    emit mouseAt(p.x(), p.y());
    if (!allowUserDraw_ || !pressed_) return;
    // While any button is held, the button that started the drag is reported. With none held, None
    // is passed.
    const Button held = HeldOf(e->buttons()) == Button::None ? Button::None : heldButton_;
    afterEdit(picture_.MouseMove(held, p.x(), p.y(), currentTool(), currentColor()), false);
}

void Screen::mouseReleaseEvent(QMouseEvent* e) {
    // A release of a button other than the one that started the drag is ignored.
    if (!allowUserDraw_ || !pressed_ || ButtonOf(e->button()) != heldButton_) return;
    const QPoint p = pixelAt(e->position().toPoint());
    pressed_ = false;
    afterEdit(picture_.MouseUp(heldButton_, p.x(), p.y(), currentTool(), currentColor()), false);
    heldButton_ = Button::None;
    // One Change is raised for all the edits of a drag.
    if (changedDuringPress_) {
        changedDuringPress_ = false;
        raiseChange();
    }
}

void Screen::keyPressEvent(QKeyEvent* e) {
    // Escape ends the selection through the same path as the menu command.
    if (allowUserDraw_ && picture_.Selecting() && e->key() == Qt::Key_Escape) {
        SelecDurdur();
        return;
    }
    if (allowUserDraw_ && picture_.Selecting() && !picture_.HasFloating() &&
        (e->key() == Qt::Key_Delete || e->key() == Qt::Key_Backspace)) {
        // The cut goes into a local clipboard, which is then discarded, so the shared clipboard
        // keeps its content.
        graphics::SelectionClipboard discard;  // clears the area without touching the clipboard
        afterEdit(picture_.Copy(discard, true), true);
        return;
    }
    // Other keys go to the base class, so they propagate as usual.
    QWidget::keyPressEvent(e);
}

}  // namespace qor::studio
