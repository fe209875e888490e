// The `Tile` control (QOR.Tile): a square view of one tile's cells, drawn in the five colour codes,
// reporting mouse presses and drags as cell columns and rows. The tile editor draws on it; the
// shade dialog, the sprite editor and the map editor use it as a thumbnail.
#pragma once

#include <QColor>
#include <QWidget>

#include "core/project/Records.h"

namespace qor::studio {

class TileControl : public QWidget {
    Q_OBJECT
public:
    explicit TileControl(QWidget* parent = nullptr);

    // Side of the square shown, 1 to 32; other values are ignored.
    int Size() const { return size_; }
    void setSize(int size);
    // The grid option: transparent cells drawn with light-blue quarters.
    bool Quadrillage() const { return quadrillage_; }
    void setQuadrillage(bool on);
    // Display colours of codes 2 and 3.
    void setGreys(QColor light, QColor dark);

    // Shows tile's pixels (not its size: setSize does that).
    void PutTile(const TileData& tile);
    // Shows tile with its size.
    void showTile(const TileData& tile);
    const TileData& tile() const { return tile_; }
    void Clear();
    void ReDraw() { update(); }

    // The side of the square drawn, in pixels, and the cell under a point (1-based, may be
    // outside 1..Size when the point is outside the square).
    int side() const;
    QPoint cellAt(QPointF pos) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return w; }
    QSize sizeHint() const override { return {256, 256}; }

    // Paints the cells into painter over a square of `side` pixels (also used for thumbnails).
    static void paintTile(class QPainter& p, const TileData& tile, int size, int side,
                          bool quadrillage, QColor light, QColor dark);

signals:
    void mouseDown(int x, int y, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    void mouseMove(int x, int y, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
    void mouseUp(int x, int y, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    TileData tile_;
    int size_ = 8;
    bool quadrillage_ = true;
    QColor light_{0xE0, 0xE0, 0xE0};
    QColor dark_{0x80, 0x80, 0x80};
};

}  // namespace qor::studio
