// One slot of a thumbnail strip in the sprite and map editors: a Tile control with a name under
// it, which can start a drag of what it shows and take drops of project tiles.
#pragma once

#include <QFrame>
#include <QPoint>

#include "core/project/Records.h"

class QLabel;

namespace qor::studio {

class TileControl;

// Mime types of what the strips drag: the Latin-1 name of a tile or a sprite entry.
inline constexpr const char* TileMime = "application/x-qor-tile";
inline constexpr const char* SpriteMime = "application/x-qor-sprite";

class ThumbnailSlot : public QFrame {
    Q_OBJECT
public:
    ThumbnailSlot(int index, int side, QWidget* parent = nullptr);

    int index() const { return index_; }
    TileControl* tile() const { return tile_; }
    QLabel* label() const { return label_; }
    QLabel* detail() const { return detail_; }

    // Shows a tile with its size, or an empty 8 x 8 square.
    void showTile(const TileData& tile);
    void clearTile();
    void setName(const QString& text, bool red = false);
    QString name() const { return name_; }
    // The frame marker drawn around the thumbnail.
    void setMarked(bool on);
    bool marked() const { return marked_; }
    void setGrid(bool on);

    // Drags start from slots with a non-empty name, carrying it under mime.
    void setDragMime(const char* mime) { dragMime_ = mime; }
    // Drops of mime are accepted and reported by dropped().
    void setDropMime(const char* mime);

signals:
    void pressed(int index, Qt::MouseButton button);
    // A press and release without a drag in between.
    void clicked(int index, Qt::MouseButton button);
    void dropped(int index, const QString& name);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    int index_;
    TileControl* tile_;
    QLabel* label_;
    QLabel* detail_;
    QString name_;
    bool marked_ = false;
    const char* dragMime_ = nullptr;
    const char* dropMime_ = nullptr;
    QPoint pressAt_;
    bool pressing_ = false;
};

}  // namespace qor::studio
