// MapControl (QOR.MapControl): the Screen control on the map's 960 x 256 picture, with the sprite
// placements animated over it, grid lines, the calculator screen at the camera start, and drops
// of tiles and sprites from the map editor's strips.
#pragma once

#include <QTimer>

#include <cstdint>
#include <vector>

#include "core/sprites/MapDocument.h"
#include "studio/preview/Screen.h"

namespace qor {
class Project;
}

namespace qor::studio {

class MapControl : public Screen {
    Q_OBJECT
public:
    // A view of the document's picture and placements; the document outlives the control.
    MapControl(Project& project, sprites::MapDocument& document, QWidget* parent = nullptr);

    // PutMap: shows the document's picture again after it was replaced (undo, discard).
    void PutMap();
    // The picture as a 960 x 256 grid, column after column.
    const std::vector<int16_t>& grid() const { return picture().Pixels(); }
    const sprites::MapSprites& placements() const { return document_.Placements(); }

    // Finishes what is pending and starts pasting the clipboard with its top-left at (x, y).
    // A paste at map pixel (x, y); a dropped tile's transparent pixels keep the map under them.
    void PastingYap(int x, int y, bool tileDrop = false);
    bool PastingTrue() const { return picture().Pasting(); }
    // Places the pending paste and raises Change.
    void PastingKaydet();
    // A tile drop: the pending paste follows the mouse until a click places it.
    void followMouseWithPaste(bool on) { followMouse_ = on && PastingTrue(); }
    bool followingMouse() const { return followMouse_; }

    // Select All on a map: the calculator screen from (1, 1), 160 x 100 or 240 x 128 by CalcSize.
    void SelectAll();
    // Copy keeps at most one calculator screen (240 x 128); a larger selection is cut down to
    // its top-left screen and the status text says so. Returns that text (empty when it fit).
    QString Copy(bool cut);

    // The sprite timer (SetSprCizdiriciTimer) and the animation it runs.
    void SetSprCizdiriciTimer(bool on);
    bool spriteTimerRunning() const { return spriteTimer_.isActive(); }
    void spriteTick();

    // Extras of the editor: grid lines every 8 pixels, and the calculator screens' outlines at
    // the camera's start.
    void setGridLines(bool on);
    void setCamera(int left, int top);
    // The map's size in screens: the part of the picture beyond it is shaded.
    void setMapSize(int width, int height);

    // The map pixel (from 1) under a display point.
    QPoint mapPixel(const QPoint& display) const;

signals:
    void tileDropped(const QString& name, int x, int y);
    void spriteDropped(const QString& name, int x, int y);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    void moveSelectionTo(int x, int y);
    void selectArea(int x1, int y1, int x2, int y2);
    void paintSprites(QPainter& p, const QRect& area);

    Project& project_;
    sprites::MapDocument& document_;
    QTimer spriteTimer_;
    bool followMouse_ = false;
    bool gridLines_ = true;
    int cameraLeft_ = 10;
    int cameraTop_ = 10;
    int mapWidth_ = 4;
    int mapHeight_ = 2;
};

}  // namespace qor::studio
