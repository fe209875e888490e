// The map document: picture, placements, size, camera, history and Discard, kept in the entry.
#include "core/sprites/MapDocument.h"

#include <algorithm>

#include "core/Text.h"
#include "core/graphics/MapPicture.h"
#include "core/sprites/SpriteFrames.h"

namespace qor::sprites {
namespace {

std::string Trim(std::string_view s) { return std::string(TrimLeft(TrimRight(s))); }

// Null for numbers outside 1..MaxFiles (so also for 0), for free entries and for entries of any
// other kind.
const ProjectFile* SpriteEntry(const Project& project, int n) {
    if (n < 1 || n > MaxFiles) return nullptr;
    const ProjectFile& f = project.File(n);
    return !f.IsFree() && f.Kind == FileKind::Sprite ? &f : nullptr;
}

}  // namespace

// baseline_ is built from the entry before Load runs, so it holds the state that Discard brings
// back.
MapDocument::MapDocument(Project& project, int fileNumber)
    : project_(project),
      fileNumber_(fileNumber),
      picture_(graphics::MapPictureWidth, graphics::MapPictureHeight),
      baseline_(project, fileNumber) {
    picture_.SetSize(graphics::MapPictureWidth, graphics::MapPictureHeight);
    Load();
}

// Reads the whole entry and restarts the history with the read state as its only step, so Undo
// never goes back past an open or a Discard.
void MapDocument::Load() {
    const ProjectFile& f = project_.File(fileNumber_);
    picture_.MutablePixels() = graphics::ReadMapBlocks(project_, f.Link);
    ReadDescription();
    history_.Reset();
    history_.Keep({storedText_, picture_.Pixels()});
}

// storedText_ is the entry's text as found, and stateText_ is the same description rewritten from
// what was parsed. Store compares against stateText_, so a description that differs only in layout
// is not taken for a change.
void MapDocument::ReadDescription() {
    const ProjectFile& f = project_.File(fileNumber_);
    info_ = ReadMapInfo(f.Text);
    sprites_.Read(project_, f.Text);
    storedText_ = f.Text;
    stateText_ = MapDescriptionText(project_, info_, sprites_);
}

// Writes the map into the entry. Only a real change marks it modified, so opening and closing a
// map (even one written by an older version, without a MapInfo block) leaves it as it was.
void MapDocument::Store() {
    ProjectFile& f = project_.File(fileNumber_);
    // An entry that was freed or turned into another kind in the meantime is left untouched.
    if (f.IsFree() || f.Kind != FileKind::Map) return;
    // A sprite removed later keeps its placements' sprite and action lines.
    sprites_.KeepNames(project_);
    const std::string text = MapDescriptionText(project_, info_, sprites_);
    const std::vector<int16_t>& grid = picture_.Pixels();
    // When nothing changed, the entry, its Modified flag and the history all stay as they are.
    if (text == stateText_ && grid == graphics::ReadMapBlocks(project_, f.Link)) return;
    StoreMap(project_, fileNumber_, grid, info_, sprites_);
    // StoreMap writes the same text as the one built above, so both fields now equal text.
    storedText_ = f.Text;
    stateText_ = text;
    // A step equal to the current one is not recorded again, so storing the same state twice adds
    // no undo step.
    const Snapshot* last = history_.Current();
    if (!last || last->text != storedText_ || last->grid != grid)
        history_.Record({storedText_, grid});
}

void MapDocument::PictureChanged() { Store(); }

// With width 4, a dw of 1 keeps it at 4; with height 1, a dh of -1 is clamped back to 1. Store
// then sees no change and records nothing.
void MapDocument::ChangeSize(int dw, int dh) {
    info_.width = std::clamp(info_.width + dw, 1, 4);
    info_.height = std::clamp(info_.height + dh, 1, 2);
    Store();
}

void MapDocument::SetCamera(int left, int top) {
    info_.left = left;
    info_.top = top;
    Store();
}

Status MapDocument::AddPlacement(int spriteEntry, int action, int x, int y) {
    const ProjectFile* s = SpriteEntry(project_, spriteEntry);
    if (!s) return Error{NotASprite};
    const int first = FirstFrameOf(s->Sprite, action);
    // The name is the entry's Name followed by the count after adding: sprite Hero with two
    // placements gives Hero3.
    const std::string name = s->Name + std::to_string(sprites_.Count() + 1);
    if (!sprites_.AddSprite(name, spriteEntry, action, first, first, x, y, true))
        return Error{TooManySprites};
    Store();
    return {};
}

void MapDocument::ApplyRow(int row, const PlacementCells& cells) {
    if (row < 1 || row > sprites_.Count()) return;
    int sprite = 0;
    // The loop stops at the first match, so when names repeat the lowest entry number wins.
    for (int n = 1; n <= MaxFiles && sprite == 0; ++n)
        if (SpriteEntry(project_, n) && Trim(project_.File(n).Name) == Trim(cells.sprite))
            sprite = n;
    if (sprite == 0) return;
    const SpriteData& s = project_.File(sprite).Sprite;
    // An action name that matches no action leaves actionCount + 1, a number past every action.
    // The MaxSpriteActions bound keeps the index inside actionNames.
    int action = s.actionCount + 1;
    for (int a = 1; a <= s.actionCount && a <= MaxSpriteActions; ++a)
        if (s.actionNames[static_cast<std::size_t>(a - 1)].Trimmed() == Trim(cells.action)) {
            action = a;
            break;
        }
    sprites_.ModifiySprite(project_, row, Trim(cells.name), sprite, action, cells.x, cells.y,
                           cells.visible);
    Store();
}

void MapDocument::RemovePlacement(int row) {
    if (row < 1 || row > sprites_.Count()) return;
    // The later placements each move up one row.
    sprites_.removeSprite(row);
    Store();
}

// Writes the step straight into the entry without Store and marks it modified. ReadDescription
// then brings info_, sprites_ and both texts in line; the history is not moved here.
void MapDocument::Restore(const Snapshot& state) {
    ProjectFile& f = project_.File(fileNumber_);
    f.Text = state.text;
    graphics::WriteMapBlocks(project_, f.Link, state.grid);
    f.Modified = true;
    picture_.MutablePixels() = state.grid;
    ReadDescription();
}

bool MapDocument::Undo() {
    const Snapshot* s = history_.Undo();
    if (s) Restore(Snapshot(*s));
    return s != nullptr;
}

bool MapDocument::Redo() {
    const Snapshot* s = history_.Redo();
    if (s) Restore(Snapshot(*s));
    return s != nullptr;
}

// False as soon as one placement resolves differently now: entry 5 placed as Hero but since
// renamed Boss, or an unresolved Hero whose name now belongs to a sprite.
bool MapDocument::PlacementsStillFound() const {
    for (int i = 1; i <= sprites_.Count(); ++i) {
        const Placement& p = sprites_.At(i);
        const ProjectFile* s = SpriteEntry(project_, p.sprite);
        // Found by name: an entry freed, reused or renamed no longer is the placement's sprite.
        if (p.sprite != 0 && (!s || Trim(s->Name) != Trim(p.spriteName))) return false;
        if (p.sprite == 0 && !p.spriteName.empty()) {
            const int n = project_.FindByName(Trim(p.spriteName));
            if (SpriteEntry(project_, n)) return false;  // a sprite of that name came (back)
        }
    }
    return true;
}

bool MapDocument::ProjectChanged() {
    const ProjectFile& f = project_.File(fileNumber_);
    if (f.IsFree() || f.Kind != FileKind::Map) return false;
    if (f.Text == storedText_ && PlacementsStillFound()) return false;
    // When only the name resolution changed, the description is re-read and the history is left as
    // it is.
    const bool external = f.Text != storedText_;
    ReadDescription();
    // The description changed elsewhere: the current step holds it, so Undo goes back from here.
    if (external) history_.Keep({storedText_, picture_.Pixels()});
    return true;
}

Status MapDocument::Discard() {
    const Status restored = baseline_.Restore(project_);
    const ProjectFile& f = project_.File(fileNumber_);
    // A pending paste or move goes with the rest.
    picture_ = graphics::ScreenPicture(graphics::MapPictureWidth, graphics::MapPictureHeight);
    picture_.SetSize(graphics::MapPictureWidth, graphics::MapPictureHeight);
    if (!f.IsFree() && f.Kind == FileKind::Map) Load();
    return restored;
}

}  // namespace qor::sprites
