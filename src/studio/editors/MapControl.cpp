// The map control: the screen control's picture and tools on the map, plus the sprite layer.
#include "studio/editors/MapControl.h"

#include <QDragEnterEvent>
#include <QHash>
#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>

#include <algorithm>

#include "core/graphics/MapPicture.h"
#include "core/project/Project.h"
#include "studio/editors/ThumbnailSlot.h"

namespace qor::studio {
namespace {

using graphics::Button;
using graphics::MapPictureHeight;
using graphics::MapPictureWidth;

// Copy cuts any larger selection down to this size, keeping its top-left corner.
constexpr int ClipboardWidth = ScreenWidth;  // the clipboard holds one calculator screen
constexpr int ClipboardHeight = ScreenHeight;

}  // namespace

// The Screen base works directly on the document's picture, so every tool stroke edits the
// document itself. The 300 ms timer drives spriteTick only while SetSprCizdiriciTimer has started
// it.
MapControl::MapControl(Project& project, sprites::MapDocument& document, QWidget* parent)
    : Screen(parent, document.Picture()), project_(project), document_(document) {
    setObjectName(QStringLiteral("MapControl1"));
    setCalcSize(0);
    setPictureSize(MapPictureWidth, MapPictureHeight);
    setAcceptDrops(true);
    setMouseTracking(true);
    spriteTimer_.setInterval(300);
    connect(&spriteTimer_, &QTimer::timeout, this, &MapControl::spriteTick);
}

void MapControl::PutMap() {
    // Repaints the picture from its pixels (the size is unchanged).
    setPictureSize(MapPictureWidth, MapPictureHeight);
}

// Plays a whole Move-tool drag from the selection's top-left corner to (x, y), so the selection's
// top-left lands on (x, y). With corners (50, 20) and (10, 30) the drag starts at (10, 20).
void MapControl::moveSelectionTo(int x, int y) {
    graphics::ScreenPicture& pic = picture();
    const int left = std::min(pic.Corner1().x, pic.Corner2().x);
    const int top = std::min(pic.Corner1().y, pic.Corner2().y);
    pic.MouseDown(Button::Left, left, top, graphics::ToolMove, 0);
    pic.MouseMove(Button::Left, x, y, graphics::ToolMove, 0);
    pic.MouseUp(Button::Left, x, y, graphics::ToolMove, 0);
    update();
}

// A paste or move in progress is ended first, so the new selection does not drag it along; then a
// Select-tool drag from (x1, y1) to (x2, y2) is played.
void MapControl::selectArea(int x1, int y1, int x2, int y2) {
    if (picture().Pasting() || picture().Moving()) SelecDurdur();
    graphics::ScreenPicture& pic = picture();
    pic.MouseDown(Button::Left, x1, y1, graphics::ToolSelect, 0);
    SelecBaslat();  // the ants and the Cut and Copy commands follow the selection
    pic.MouseMove(Button::Left, x2, y2, graphics::ToolSelect, 0);
    pic.MouseUp(Button::Left, x2, y2, graphics::ToolSelect, 0);
    update();
}

// The base starts the paste; only when it really started is the block moved so that its top-left
// sits at (x, y).
void MapControl::PastingYap(int x, int y, bool tileDrop) {
    Screen::PastingYap(tileDrop);
    if (PastingTrue()) moveSelectionTo(x, y);
}

// Follow-mouse is cleared before placing, so later mouse moves no longer drag anything; with no
// paste pending only the flag changes.
void MapControl::PastingKaydet() {
    followMouse_ = false;
    if (PastingTrue()) SelecDurdur();
}

// CalcSize 1 selects ScreenWidth x ScreenHeight from (1, 1); any other value selects 160 x 100.
void MapControl::SelectAll() {
    if (calcSize() == 1)
        selectArea(1, 1, ScreenWidth, ScreenHeight);
    else
        selectArea(1, 1, 160, 100);
}

// With no selection nothing is copied and the note is empty. A selection from (1, 1) to (300, 50)
// is 300 wide, more than ClipboardWidth, so it is selected again as (1, 1) to (240, 50) and the
// note says what was cut or copied.
QString MapControl::Copy(bool cut) {
    if (!selectVar()) return {};
    const auto a = picture().Corner1(), b = picture().Corner2();
    const int left = std::min(a.x, b.x), top = std::min(a.y, b.y);
    const int right = std::max(a.x, b.x), bottom = std::max(a.y, b.y);
    QString note;
    if (right - left + 1 > ClipboardWidth || bottom - top + 1 > ClipboardHeight) {
        selectArea(left, top, std::min(right, left + ClipboardWidth - 1),
                   std::min(bottom, top + ClipboardHeight - 1));
        note = tr("The clipboard holds at most 240 x 128 pixels: only the top-left 240 x 128 of "
                  "the selection was %1")
                   .arg(cut ? tr("cut") : tr("copied"));
    }
    // The base copy or cut runs on the selection as it now stands, shortened or not.
    Screen::Copy(cut);
    return note;
}

// Stopping the timer leaves each placement at the frame it reached; the repaint runs either way.
void MapControl::SetSprCizdiriciTimer(bool on) {
    if (on)
        spriteTimer_.start();
    else
        spriteTimer_.stop();
    update();
}

// Advances every placement's animation one step against the project's sprite data, then repaints.
void MapControl::spriteTick() {
    document_.Placements().Tick(project_);
    update();
}

void MapControl::setGridLines(bool on) {
    gridLines_ = on;
    update();
}

void MapControl::setCamera(int left, int top) {
    cameraLeft_ = left;
    cameraTop_ = top;
    update();
}

void MapControl::setMapSize(int width, int height) {
    mapWidth_ = width;
    mapHeight_ = height;
    update();
}

// Integer division by the zoom scale, then plus 1: at scale 2 the display point (5, 9) is map
// pixel (3, 5).
QPoint MapControl::mapPixel(const QPoint& display) const {
    return {display.x() / scale() + 1, display.y() / scale() + 1};
}

// Walks placements 1 to Count; a placement with no tile to show is skipped, and the tile side is
// clamped to 1..TileGrid. Images are cached for one paint by the tile's entry offset from file 1,
// so many placements of the same tile build one image.
void MapControl::paintSprites(QPainter& p, const QRect& area) {
    const int s = scale();
    // One image per tile shown, drawn scaled; code 0 stays transparent.
    QHash<int, QImage> images;
    const sprites::MapSprites& placed = document_.Placements();
    for (int i = 1; i <= placed.Count(); ++i) {
        const ProjectFile* t = placed.ShownTile(project_, i);
        if (!t) continue;
        const int size = std::clamp<int>(t->Tile.size, 1, TileGrid);
        const sprites::Placement& pl = placed.At(i);
        const QRect target(pl.x * s, pl.y * s, size * s, size * s);
        // Placements outside the repaint area are skipped before any image is built for them.
        if (!target.intersects(area)) continue;
        const int key = static_cast<int>(t - &project_.File(1));
        auto it = images.find(key);
        if (it == images.end()) {
            QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
            img.fill(Qt::transparent);
            for (int r = 0; r < size; ++r)
                for (int c = 0; c < size; ++c) {
                    const int16_t code = t->Tile.At(c, r);
                    // Only codes 1 to 4 get a colour from codeColor; every other code leaves the
                    // pixel transparent.
                    if (code >= 1 && code <= 4) img.setPixel(c, r, codeColor(code));
                }
            // The image is scaled only when the zoom is above 1.
            it = images.insert(key, s == 1 ? img : img.scaled(size * s, size * s));
        }
        p.drawImage(target.topLeft(), *it);
    }
}

// Layers are painted in this order, each over the one before: picture, sprites, grid, shading
// beyond the map size, camera outlines.
void MapControl::paintEvent(QPaintEvent* e) {
    Screen::paintEvent(e);
    QPainter p(this);
    const int s = scale();
    const QRect area = e->rect();
    // Placements show still while the animation is off, so they can always be found.
    paintSprites(p, area);
    if (gridLines_) {
        // Opaque one-pixel rectangles: the raster engine fills them far faster than blended lines.
        const QColor line(0xE0, 0xE8, 0xF6), border(0x70, 0x90, 0xD0);
        // The first line is the first multiple of 8 past the area's left edge in map pixels: at
        // scale 2 with area.left 100, 100 / 2 / 8 = 6, so lines start at x 56. The last is clamped
        // to the picture's last column; every multiple of ScreenWidth gets the darker border
        // colour, marking a screen boundary.
        const int x0 = (area.left() / s / 8 + 1) * 8,
                  x1 = std::min(MapPictureWidth - 1, area.right() / s);
        for (int x = x0; x <= x1; x += 8)
            p.fillRect(x * s, area.top(), 1, area.height(), x % ScreenWidth == 0 ? border : line);
        const int y0 = (area.top() / s / 8 + 1) * 8,
                  y1 = std::min(MapPictureHeight - 1, area.bottom() / s);
        for (int y = y0; y <= y1; y += 8)
            p.fillRect(area.left(), y * s, area.width(), 1, y % ScreenHeight == 0 ? border : line);
    }
    // What lies beyond the map's size is not in the game.
    const QRegion outside =
        QRegion(rect()) - QRegion(0, 0, mapWidth_ * ScreenWidth * s, mapHeight_ * ScreenHeight * s);
    for (const QRect& r : outside) p.fillRect(r.intersected(area), QColor(0x80, 0x80, 0x80, 70));
    // The calculator screens at the camera's start: TI-89 and TI-92 Plus.
    QPen ti89(QColor(0xD0, 0x40, 0x00), 1, Qt::DashLine);
    p.setPen(ti89);
    // The minus 1 keeps the outline inside 160 * s display pixels counted from the camera corner.
    p.drawRect(cameraLeft_ * s, cameraTop_ * s, 160 * s - 1, 100 * s - 1);
    QPen ti92(QColor(0x00, 0x90, 0x30), 1, Qt::DashLine);
    p.setPen(ti92);
    p.drawRect(cameraLeft_ * s, cameraTop_ * s, ScreenWidth * s - 1, ScreenHeight * s - 1);
}

// While a dropped tile follows the mouse, a left click only places it and never reaches the base,
// so no tool stroke starts; any other press ends the following and goes on to the base.
void MapControl::mousePressEvent(QMouseEvent* e) {
    if (followMouse_ && e->button() == Qt::LeftButton) {
        PastingKaydet();
        return;
    }
    followMouse_ = false;
    Screen::mousePressEvent(e);
}

void MapControl::mouseMoveEvent(QMouseEvent* e) {
    // The paste follows only while no button is held, so the tool's own drags are left alone; the
    // base still gets every move.
    if (followMouse_ && e->buttons() == Qt::NoButton) {
        const QPoint p = mapPixel(e->position().toPoint());
        moveSelectionTo(p.x(), p.y());
    }
    Screen::mouseMoveEvent(e);
}

// Only tile and sprite drags are accepted; any other drag shows no drop.
void MapControl::dragEnterEvent(QDragEnterEvent* e) {
    if (e->mimeData()->hasFormat(QString::fromLatin1(TileMime)) ||
        e->mimeData()->hasFormat(QString::fromLatin1(SpriteMime)))
        e->acceptProposedAction();
}

void MapControl::dragMoveEvent(QDragMoveEvent* e) { e->acceptProposedAction(); }

// Tile drops go through mapPixel and so count from 1; sprite drops count from 0. At scale 2 a drop
// at display (20, 10) gives a tile at (11, 6) and a sprite at (10, 5).
void MapControl::dropEvent(QDropEvent* e) {
    const QPoint at = e->position().toPoint();
    const QMimeData* mime = e->mimeData();
    if (mime->hasFormat(QString::fromLatin1(TileMime))) {
        const QPoint p = mapPixel(at);
        emit tileDropped(QString::fromLatin1(mime->data(QString::fromLatin1(TileMime))), p.x(),
                         p.y());
    } else if (mime->hasFormat(QString::fromLatin1(SpriteMime))) {
        // A placement's x and y count from 0: its tile's top-left shows under the drop point.
        emit spriteDropped(QString::fromLatin1(mime->data(QString::fromLatin1(SpriteMime))),
                           at.x() / scale(), at.y() / scale());
    } else {
        return;
    }
    e->acceptProposedAction();
}

}  // namespace qor::studio
