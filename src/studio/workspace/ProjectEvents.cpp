// Project change events to Qt signals.
#include "studio/workspace/ProjectEvents.h"

namespace qor::studio {

ProjectEvents::ProjectEvents(Project& project, QObject* parent)
    : QObject(parent), project_(project) {
    project_.Subscribe(*this);
}

ProjectEvents::~ProjectEvents() { project_.Unsubscribe(*this); }

ProjectEvents::Touched ProjectEvents::TouchedBy(const ProjectChange& change) {
    using What = ProjectChange::What;
    Touched t;
    if (change.what == What::Reset) return Touched{true, true, true};
    const bool picture = change.kind == FileKind::Tile || change.kind == FileKind::TiBitmap;
    const bool sprite = change.kind == FileKind::Sprite;
    // A rename is shown by the explorer's own label editor: rebuilding its tree under the editor
    // would pull the item away.
    t.memberList = change.what == What::Added || change.what == What::Removed;
    t.tiles = picture && change.what != What::Changed;
    t.sprites = sprite && change.what != What::Changed;
    return t;
}

void ProjectEvents::ProjectChanged(const ProjectChange& change) {
    emit changed(change);
    const Touched t = TouchedBy(change);
    if (holds_ > 0) {
        pending_.memberList |= t.memberList;
        pending_.tiles |= t.tiles;
        pending_.sprites |= t.sprites;
        return;
    }
    if (t.memberList || t.tiles || t.sprites) emit membersChanged(t.memberList, t.tiles, t.sprites);
}

void ProjectEvents::release() {
    if (--holds_ > 0) return;
    const Touched t = pending_;
    pending_ = Touched{};
    if (t.memberList || t.tiles || t.sprites) emit membersChanged(t.memberList, t.tiles, t.sprites);
}

ProjectEvents::Hold::Hold(ProjectEvents& events) : events_(events) { ++events_.holds_; }

ProjectEvents::Hold::~Hold() { events_.release(); }

}  // namespace qor::studio
