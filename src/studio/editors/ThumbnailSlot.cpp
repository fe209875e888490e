// Thumbnail slots of the sprite and map editors' strips.
#include "studio/editors/ThumbnailSlot.h"

#include <QApplication>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "studio/editors/TileControl.h"

namespace qor::studio {

// The tile ignores the mouse, so presses and drags reach the slot itself. Both labels are side + 6
// wide to match the 3-pixel margins. The detail line starts hidden.
ThumbnailSlot::ThumbnailSlot(int index, int side, QWidget* parent) : QFrame(parent), index_(index) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->setSpacing(1);
    tile_ = new TileControl(this);
    tile_->setFixedSize(side, side);
    tile_->setAttribute(Qt::WA_TransparentForMouseEvents);
    label_ = new QLabel(this);
    label_->setAlignment(Qt::AlignCenter);
    label_->setFixedWidth(side + 6);
    detail_ = new QLabel(this);
    detail_->setAlignment(Qt::AlignCenter);
    detail_->setFixedWidth(side + 6);
    QFont small = detail_->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    detail_->setFont(small);
    detail_->hide();
    layout->addWidget(tile_, 0, Qt::AlignHCenter);
    layout->addWidget(label_);
    layout->addWidget(detail_);
    clearTile();
}

void ThumbnailSlot::showTile(const TileData& tile) { tile_->showTile(tile); }

void ThumbnailSlot::clearTile() {
    tile_->setSize(8);
    tile_->Clear();
}

void ThumbnailSlot::setName(const QString& text, bool red) {
    // The full text is kept in name_ for dragging and lookup. The label shows it elided to its
    // width, with the full text as a tooltip.
    name_ = text;
    QFontMetrics fm(label_->font());
    label_->setText(fm.elidedText(text, Qt::ElideRight, label_->width()));
    label_->setToolTip(text);
    setToolTip(text);
    label_->setStyleSheet(red ? QStringLiteral("color: red") : QString());
}

void ThumbnailSlot::setMarked(bool on) {
    // Repaints only when the state changes.
    if (marked_ == on) return;
    marked_ = on;
    update();
}

void ThumbnailSlot::setGrid(bool on) { tile_->setQuadrillage(on); }

void ThumbnailSlot::setDropMime(const char* mime) {
    dropMime_ = mime;
    // A null type turns drops off.
    setAcceptDrops(mime != nullptr);
}

void ThumbnailSlot::mousePressEvent(QMouseEvent* e) {
    pressAt_ = e->position().toPoint();
    pressing_ = true;
    // pressed is emitted at once. pressing_ arms either a click on release or a drag.
    emit pressed(index_, e->button());
}

void ThumbnailSlot::mouseMoveEvent(QMouseEvent* e) {
    // A drag starts only with the left button held, a drag type set, a non-empty name, and
    // movement of at least the start distance. Clearing pressing_ keeps the release from also
    // emitting clicked.
    if (!pressing_ || !(e->buttons() & Qt::LeftButton) || !dragMime_ || name_.isEmpty()) return;
    if ((e->position().toPoint() - pressAt_).manhattanLength() < QApplication::startDragDistance())
        return;
    pressing_ = false;
    auto* mime = new QMimeData;
    // The payload is the slot's name in Latin-1.
    mime->setData(QString::fromLatin1(dragMime_), name_.toLatin1());
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setPixmap(tile_->grab());
    drag->exec(Qt::CopyAction);
}

void ThumbnailSlot::mouseReleaseEvent(QMouseEvent* e) {
    // clicked comes only when the press did not turn into a drag.
    if (pressing_) emit clicked(index_, e->button());
    pressing_ = false;
}

void ThumbnailSlot::dragEnterEvent(QDragEnterEvent* e) {
    if (dropMime_ && e->mimeData()->hasFormat(QString::fromLatin1(dropMime_)))
        e->acceptProposedAction();
}

void ThumbnailSlot::dropEvent(QDropEvent* e) {
    if (!dropMime_ || !e->mimeData()->hasFormat(QString::fromLatin1(dropMime_))) return;
    e->acceptProposedAction();
    // The bytes are read back as Latin-1 to give the dragged name, sent with this slot's index.
    emit dropped(index_, QString::fromLatin1(e->mimeData()->data(QString::fromLatin1(dropMime_))));
}

void ThumbnailSlot::paintEvent(QPaintEvent* e) {
    QFrame::paintEvent(e);
    if (!marked_) return;
    QPainter p(this);
    p.setPen(QPen(QColor(0xC0, 0, 0), 2));
    // A 2-pixel dark red frame, inset 1 pixel, drawn over the normal frame.
    p.drawRect(rect().adjusted(1, 1, -1, -1));
}

}  // namespace qor::studio
