// The tile control: cell painting and mouse-to-cell mapping.
#include "studio/editors/TileControl.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace qor::studio {

TileControl::TileControl(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Tile"));
    // WA_OpaquePaintEvent tells Qt that paintEvent covers every pixel, so Qt skips erasing the
    // background first; paintEvent keeps that promise by filling the whole rect with the Base
    // colour before drawing cells.
    setAttribute(Qt::WA_OpaquePaintEvent);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Height-for-width together with heightForWidth(w) returning w asks layouts to keep the
    // control square; side() still takes the smaller dimension when a layout ignores this.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setMinimumSize(16, 16);
}

void TileControl::setSize(int size) {
    // Sizes outside 1..TileGrid are ignored, and so is the current size, so neither causes a
    // repaint; setSize(0) leaves size_ as it was.
    if (size < 1 || size > TileGrid || size == size_) return;
    size_ = size;
    update();
}

void TileControl::setQuadrillage(bool on) {
    quadrillage_ = on;
    update();
}

void TileControl::setGreys(QColor light, QColor dark) {
    light_ = light;
    dark_ = dark;
    update();
}

void TileControl::PutTile(const TileData& tile) {
    // Only the pixels are copied, so the rest of tile_ and size_ stay, and the square keeps its
    // current cell count.
    tile_.pixels = tile.pixels;
    update();
}

void TileControl::showTile(const TileData& tile) {
    tile_ = tile;
    // A size outside 1..TileGrid, such as 0, keeps the previous size_ even though the pixels are
    // still replaced.
    if (tile.size >= 1 && tile.size <= TileGrid) size_ = tile.size;
    update();
}

void TileControl::Clear() {
    tile_.pixels.fill(0);
    update();
}

int TileControl::side() const { return std::min(width(), height()); }

QPoint TileControl::cellAt(QPointF pos) const {
    // max(1, side()) keeps the cell width positive for a widget of zero size. Example: side 256
    // and size 8 give cell 32, and the point (40, 70) maps to column 1+floor(1.25)=2 and row
    // 1+floor(2.19)=3. floor rather than int truncation makes points left of or above the square
    // map to 0 or less instead of 1.
    const double cell = double(std::max(1, side())) / size_;
    return {1 + int(std::floor(pos.x() / cell)), 1 + int(std::floor(pos.y() / cell))};
}

void TileControl::paintTile(QPainter& p, const TileData& tile, int size, int side, bool quadrillage,
                            QColor light, QColor dark) {
    const double cell = double(side) / size;
    const QColor quarter(0xC0, 0xC0, 0xFF);
    // Index 0 is a placeholder that is never drawn, so codes 1 to 4 index this array directly.
    const QColor fills[5] = {QColor(), Qt::white, light, dark, Qt::black};
    for (int j = 0; j < size; ++j) {
        // Each edge is computed from its cell index, so neighbouring cells share edges with no
        // gaps or overlaps when side is not a multiple of size. With side 100 and size 8 (cell
        // 12.5), cell 1 spans 12..25 and cell 2 spans 25..37.
        const int y0 = int(cell * j), y1 = int(cell * (j + 1));
        for (int i = 0; i < size; ++i) {
            const int x0 = int(cell * i), x1 = int(cell * (i + 1));
            const int16_t code = tile.At(i, j);
            if (code >= 1 && code <= 4) {
                p.fillRect(x0, y0, x1 - x0, y1 - y0, fills[code]);
            } else if (code == 0 && quadrillage) {
                const int mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
                p.fillRect(x0, y0, mx - x0, my - y0, quarter);
                p.fillRect(mx, my, x1 - mx, y1 - my, quarter);
            }
        }
    }
}

void TileControl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Base));
    paintTile(p, tile_, size_, side(), quadrillage_, light_, dark_);
}

void TileControl::mousePressEvent(QMouseEvent* e) {
    const QPoint c = cellAt(e->position());
    emit mouseDown(c.x(), c.y(), e->button(), e->modifiers());
}

void TileControl::mouseMoveEvent(QMouseEvent* e) {
    const QPoint c = cellAt(e->position());
    emit mouseMove(c.x(), c.y(), e->buttons(), e->modifiers());
}

void TileControl::mouseReleaseEvent(QMouseEvent* e) {
    const QPoint c = cellAt(e->position());
    emit mouseUp(c.x(), c.y(), e->button(), e->modifiers());
}

void TileControl::mouseDoubleClickEvent(QMouseEvent* e) {
    // doubleClicked is emitted first, and then the event is replayed as a press. Qt sends a
    // double-click event in place of the second press, so without this replay mouseDown would miss
    // that press.
    emit doubleClicked();
    mousePressEvent(e);
}

}  // namespace qor::studio
