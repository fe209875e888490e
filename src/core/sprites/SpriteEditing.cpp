// The sprite editor's rules: strip layout, frame edits, actions (and the maps that show them),
// animation and the ten-step history.
#include "core/sprites/SpriteEditing.h"

#include <algorithm>

#include "core/Text.h"
#include "core/sprites/SpriteFrames.h"

namespace qor::sprites {
namespace {

// Prompt shared by AddAction and RenameAction; only RenameAction fills the box with the current
// name.
constexpr const char* kAskActionName = "Enter a new action name:";

// Map descriptions are read at CR LF only (a lone CR or LF stays inside its line), so edits split
// them the same way.
std::vector<std::string> SplitCrLfLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    // A final CR LF adds no empty last line, because pos then jumps to the text's end: "a\r\nb"
    // and "a\r\nb\r\n" both give {"a", "b"}, and empty text gives no lines.
    while (pos < text.size()) {
        std::size_t end = text.find("\r\n", pos);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 2;
    }
    return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) {
    // Every line gets a CR LF, the last one too, so splitting and joining "a\r\nb" gives
    // "a\r\nb\r\n".
    std::string text;
    for (const auto& l : lines) text += l + "\r\n";
    return text;
}

// Calls visit(placement, actionLine) for every Sprite block of a description, the placement
// counted from 1. Blocks are found as the map reader finds them: a block counts when the line
// after its last one is there, and its lines are not searched for further blocks.
template <typename Visit>
void ForEachPlacement(std::vector<std::string>& lines, Visit visit) {
    int placement = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const bool info = lines[i] == "MapInfo";
        if (!info && lines[i] != "Sprite") continue;
        // A Sprite block is its header and six lines after it; a MapInfo block is its header and
        // eight.
        const std::size_t length = info ? 8 : 6;
        // The block counts only when the line after it exists. For a Sprite header at index 0, a
        // text of 7 lines stops the walk, and one of 8 lines counts it. Blocks further down are
        // not reached once one falls short.
        if (i + length + 1 >= lines.size()) break;
        // Only Sprite blocks are numbered and visited, with the block's third line as the sprite
        // name and its sixth as the action. Skipping by length keeps a "Sprite" or "MapInfo" line
        // inside a block from starting another.
        if (!info) visit(++placement, lines[i + 2], lines[i + 5]);
        i += length;
    }
}

// Calls visit(placement, actionLine) for the placements of spriteName showing actionName.
template <typename Visit>
void ForEachPlacementOf(std::vector<std::string>& lines, std::string_view spriteName,
                        std::string_view actionName, Visit visit) {
    // Both lines are compared without trailing blanks. The action line is passed by reference, so
    // callers can rewrite it in place.
    ForEachPlacement(lines, [&](int placement, const std::string& sprite, std::string& action) {
        if (TrimRight(sprite) == spriteName && TrimRight(action) == actionName)
            visit(placement, action);
    });
}

}  // namespace

// ---- History ----

bool SpriteHistory::Undo(SpriteData& sprite, int& currentFrame,
                         std::vector<PlacedActionEdit>& mapEdits) {
    // Undo never goes back past position 2, the state recorded at opening.
    if (!CanUndo()) return false;
    // The step undone is the one that led to the state shown now.
    const std::vector<PlacedActionEdit> undone =
        slots_.Current() ? slots_.Current()->mapEdits : std::vector<PlacedActionEdit>{};
    const Slot* s = slots_.Undo();
    if (!s) return false;
    sprite = s->sprite;
    currentFrame = s->currentFrame;
    mapEdits = undone;
    return true;
}

bool SpriteHistory::Redo(SpriteData& sprite, int& currentFrame,
                         std::vector<PlacedActionEdit>& mapEdits) {
    // The slot reached by redoing holds the map lines of the step being made again.
    const Slot* s = slots_.Redo();
    if (!s) return false;
    sprite = s->sprite;
    currentFrame = s->currentFrame;
    mapEdits = s->mapEdits;
    return true;
}

// ---- Map descriptions ----

std::vector<PlacedActionEdit> ReplacePlacedAction(Project& project, const std::string& spriteName,
                                                  const std::string& actionName,
                                                  const std::string& newAction) {
    std::vector<PlacedActionEdit> edits;
    const Project& view = project;  // the const look-up does not allocate free entries
    // Free entries and entries of other kinds are skipped before the non-const File call, so only
    // existing maps are touched.
    for (int n = 1; n <= MaxFiles; ++n) {
        if (view.File(n).IsFree() || view.File(n).Kind != FileKind::Map) continue;
        ProjectFile& f = project.File(n);
        std::vector<std::string> lines = SplitCrLfLines(f.Text);
        bool any = false;
        ForEachPlacementOf(lines, TrimRight(spriteName), TrimRight(actionName),
                           [&](int placement, std::string& line) {
                               edits.push_back({n, placement, std::string(TrimRight(spriteName)),
                                                line, newAction});
                               line = newAction;
                               any = true;
                           });
        // A map with no matching placement keeps its Text and its Modified flag.
        if (!any) continue;
        f.Text = JoinLines(lines);
        f.Modified = true;
    }
    return edits;
}

std::vector<int> MapsOf(const std::vector<PlacedActionEdit>& edits) {
    // Maps come in the order first seen, each once, so each description is split and joined only
    // once.
    std::vector<int> maps;
    for (const PlacedActionEdit& e : edits)
        if (std::find(maps.begin(), maps.end(), e.map) == maps.end()) maps.push_back(e.map);
    return maps;
}

std::vector<int> ApplyPlacedActionEdits(Project& project,
                                        const std::vector<PlacedActionEdit>& edits, bool undo) {
    std::vector<int> changed;
    for (int n : MapsOf(edits)) {
        const Project& view = project;
        // A map freed or turned into another kind since the edit is skipped and is not reported.
        if (view.File(n).IsFree() || view.File(n).Kind != FileKind::Map) continue;
        ProjectFile& f = project.File(n);
        std::vector<std::string> lines = SplitCrLfLines(f.Text);
        bool any = false;
        ForEachPlacement(lines, [&](int placement, const std::string& sprite, std::string& action) {
            for (const PlacedActionEdit& e : edits) {
                // An edit applies only to its own map, the same placement number and the same
                // trimmed sprite line.
                if (e.map != n || e.placement != placement || TrimRight(sprite) != e.sprite)
                    continue;
                const std::string& from = undo ? e.after : e.before;
                // The line must hold exactly the text the edit left (undo) or found (redo), so a
                // line changed since then stays as it is.
                if (action != from) continue;
                action = undo ? e.before : e.after;
                any = true;
            }
        });
        if (!any) continue;
        f.Text = JoinLines(lines);
        f.Modified = true;
        // Only maps whose text really changed are returned; the editor reports these through
        // ChangedMaps.
        changed.push_back(n);
    }
    return changed;
}

bool ActionIsPlaced(const Project& project, const std::string& spriteName,
                    const std::string& actionName) {
    for (int n = 1; n <= MaxFiles; ++n) {
        const ProjectFile& f = project.File(n);
        if (f.IsFree() || f.Kind != FileKind::Map) continue;
        std::vector<std::string> lines = SplitCrLfLines(f.Text);
        bool any = false;
        ForEachPlacementOf(lines, TrimRight(spriteName), TrimRight(actionName),
                           [&](int, std::string&) { any = true; });
        // The search stops at the first map with a matching placement.
        if (any) return true;
    }
    return false;
}

// ---- Editor model ----

SpriteEditorModel::SpriteEditorModel(Project& project, int fileNumber)
    : project_(project), fileNumber_(fileNumber), history_(std::make_unique<SpriteHistory>()) {}

void SpriteEditorModel::Open() {
    // The baseline is taken before the record can be replaced, so Discard can bring back the entry
    // as it was at opening.
    baseline_ = graphics::EntryBaseline(project_, fileNumber_);
    sprite_ = project_.File(fileNumber_).Sprite;
    if (sprite_.actionCount < 1) {
        // A record with no action cannot be edited; it gets the first action a new sprite has.
        sprite_ = SpriteData::New(project_.File(fileNumber_).Name);
        Store(true);
    }
    current_ = 0;
    SelectAction(1);
    // The opening state is recorded after the first action is selected, so undoing back to it
    // shows that action's first frame.
    history_->Record(sprite_, current_);
}

std::vector<std::string> SpriteEditorModel::ActionNames() const {
    std::vector<std::string> names;
    // The count is also bounded by MaxSpriteActions, so a record with a larger actionCount never
    // reads past the names array.
    for (int a = 1; a <= sprite_.actionCount && a <= MaxSpriteActions; ++a)
        names.push_back(sprite_.actionNames[static_cast<std::size_t>(a - 1)].Trimmed());
    return names;
}

int SpriteEditorModel::MarkerSlot() const {
    // For example, with the first frame 5, the current frame 9 and offset 2, the marker is in slot
    // 2. A slot below 0 or above 7 hides the marker.
    const int slot = current_ - first_ - offset_;
    return (playing_ || slot < 0 || slot >= StripSlots) ? -1 : slot;
}

// An action without frames shows nothing, whatever lies where its frames would start.
int SpriteEditorModel::CurrentDuration() const {
    // The 1 lets Tick advance again on the very next tick when the action has no frames.
    return ActionAt(sprite_, current_) == action_ ? FrameAt(sprite_, current_).duration : 1;
}

const ProjectFile* SpriteEditorModel::CurrentTile() const {
    return ActionAt(sprite_, current_) == action_ ? FrameTile(project_, FrameAt(sprite_, current_))
                                                  : nullptr;
}

const ProjectFile* SpriteEditorModel::PreviousTile() const {
    // The previous frame wraps round. With frames 5..8 and frame 5 shown, the previous tile is
    // frame 8's.
    const int last = LastFrameOf(sprite_, action_);
    const int prev = current_ > first_ ? current_ - 1 : last;
    // A one-frame action gives prev equal to current. An action without frames gives last 0, which
    // belongs to no action. Both show no previous tile.
    if (prev == current_ || ActionAt(sprite_, prev) != action_) return nullptr;
    return FrameTile(project_, FrameAt(sprite_, prev));
}

void SpriteEditorModel::Store(bool changed) {
    ProjectFile& entry = project_.File(fileNumber_);
    // The record's name is copied from the entry's Name on each store, so the stored sprite
    // follows the entry's name.
    sprite_.name.Set(entry.Name);
    entry.Sprite = sprite_;
    // Store only ever sets Modified; it never clears it.
    if (changed) entry.Modified = true;
}

void SpriteEditorModel::ShowActionTiles() {
    bool changed = false;
    first_ = 0;
    // Slot numbers start at -offset, so the action's first offset frames fall before the strip and
    // the next eight fill it.
    int slot = -offset_;
    strip_ = {};
    for (int p = 1; p <= MaxSpriteFrames; ++p) {
        SpriteFrame& f = FrameAt(sprite_, p);
        if (f.action != action_) continue;
        const SpriteFrame before = f;
        // Each frame of the action is linked to its tile again, so tiles renamed or removed since
        // show at once. A frame that changed makes the store below mark the entry modified.
        ResolveFrameTile(project_, f);
        changed = changed || !(before == f);
        if (first_ == 0) first_ = p;
        if (slot >= 0 && slot < StripSlots) {
            StripSlot& s = strip_[static_cast<std::size_t>(slot)];
            s.frame = p;
            s.tileNumber = f.tileNumber;
            s.label =
                f.tileNumber != 0 ? project_.File(f.tileNumber).Name : "??? " + f.tileName.Str();
        }
        ++slot;
    }
    // An action without frames: its drops and inserts start where its frames belong.
    if (first_ == 0) first_ = ActionStart(sprite_, action_);
    // current_ is 0 only before any frame is chosen, after Open, DeleteAction and Discard reset
    // it.
    if (current_ == 0) current_ = first_;
    Store(changed);
}

void SpriteEditorModel::Changed() {
    // The entry is stored before the record, so the history and the project hold the same state.
    Store(true);
    history_->Record(sprite_, current_);
}

void SpriteEditorModel::SelectAction(int action) {
    // For example, with 3 actions, 5 becomes 3 and 0 becomes 1; a sprite with no actions still
    // gets action 1.
    action_ = std::clamp(action, 1, std::max<int>(1, sprite_.actionCount));
    offset_ = 0;
    ShowActionTiles();
    current_ = first_;
    countdown_ = 0;
}

void SpriteEditorModel::ScrollStrip(int delta) {
    // An action without frames counts as one frame (0 - 0 + 1).
    const int frames = LastFrameOf(sprite_, action_) - FirstFrameOf(sprite_, action_) + 1;
    // The offset ranges from 0 to the frame count. For frames 5..12 that is 0..8, and 8 leaves the
    // strip empty.
    offset_ = std::clamp(offset_ + delta, 0, std::max(0, frames));
    ShowActionTiles();
}

bool SpriteEditorModel::SelectSlot(int slot) {
    if (slot < 0 || slot >= StripSlots) return false;
    const int p = strip_[static_cast<std::size_t>(slot)].frame;
    // An empty slot, or a frame that has left the action, is refused without changing the frame
    // shown.
    if (p == 0 || ActionAt(sprite_, p) != action_) return false;
    current_ = p;
    return true;
}

void SpriteEditorModel::Refresh() {
    // Only the name is taken from the stored record; the frames being edited stay as they are.
    sprite_.name = project_.File(fileNumber_).Sprite.name;
    ShowActionTiles();
}

bool SpriteEditorModel::DropTile(int slot, const std::string& tileName, UserInterface& ui) {
    // The frame-list position under the slot. With the first frame 5, offset 2 and slot 3, it is
    // 10.
    const int n = first_ + slot + offset_;
    // Only drops at or after the action's start are checked here. The others are refused by
    // sprites::DropTile without a message. For example, 598 frames used, the action ending at 10
    // and a drop at 14 needs 4 more frames (602), so it is refused.
    if (n >= ActionStart(sprite_, action_) && n <= MaxSpriteFrames &&
        UsedFrames(sprite_) + FramesAddedByDrop(sprite_, action_, n) > MaxSpriteFrames) {
        ui.MsgBox(SpriteFullMessage, MessageIcon::Warning);
        return false;
    }
    if (!sprites::DropTile(sprite_, action_, n, tileName)) return false;
    current_ = n;
    ShowActionTiles();
    Changed();
    return true;
}

bool SpriteEditorModel::InsertFrame(UserInterface& ui) {
    const bool empty = FirstFrameOf(sprite_, action_) == 0;
    // An action with frames needs its own frame shown. An empty action takes the insert at its
    // start, whatever frame is shown.
    if (!empty && ActionAt(sprite_, current_) != action_) return false;
    if (UsedFrames(sprite_) >= MaxSpriteFrames) {
        ui.MsgBox(SpriteFullMessage, MessageIcon::Warning);
        return false;
    }
    const int at = sprites::InsertFrame(sprite_, action_, current_);
    if (at == 0) return false;
    current_ = at;
    ShowActionTiles();
    Changed();
    return true;
}

void SpriteEditorModel::RemoveFrame() {
    // After the removal the returned position may belong to the next action, so it falls back to
    // the first frame.
    current_ = sprites::RemoveFrame(sprite_, action_, current_);
    ShowActionTiles();
    if (ActionAt(sprite_, current_) != action_) current_ = first_;
    KeepCurrentVisible();
    Changed();
}

void SpriteEditorModel::SetDuration(int duration) {
    if (ActionAt(sprite_, current_) != action_) return;
    SpriteFrame& f = FrameAt(sprite_, current_);
    // For example, 15 becomes 10 and 0 becomes 1. An unchanged duration records no history step.
    const int d = std::clamp(duration, 1, 10);
    if (f.duration == d) return;
    f.duration = static_cast<int16_t>(d);
    Changed();
}

bool SpriteEditorModel::AddAction(UserInterface& ui) {
    const auto answer = ui.InputBox(kAskActionName, "QOR", "");
    if (!answer) return false;
    const std::string name(TrimRight(*answer));
    // Cancelling or entering only blanks changes nothing and returns false.
    if (name.empty()) return false;
    if (!sprites::AddAction(sprite_, name)) {
        ui.MsgBox(SpriteFullMessage, MessageIcon::Warning);
        return false;
    }
    // The new action is stored before it is selected. The record comes after, so it holds the new
    // action's placeholder frame as the frame shown.
    Store(true);
    SelectAction(sprite_.actionCount);
    history_->Record(sprite_, current_);
    return true;
}

bool SpriteEditorModel::RenameAction(UserInterface& ui) {
    // Cleared first, so a cancelled rename reports no maps from an earlier step.
    changedMaps_.clear();
    // The box starts with the current name, to be changed rather than typed again.
    const auto answer =
        ui.InputBox(kAskActionName, "QOR",
                    sprite_.actionNames[static_cast<std::size_t>(action_ - 1)].Trimmed());
    if (!answer) return false;
    const std::string name(TrimRight(*answer));
    if (name.empty()) return false;
    FixedText<20>& actionName = sprite_.actionNames[static_cast<std::size_t>(action_ - 1)];
    std::vector<PlacedActionEdit> edits =
        ReplacePlacedAction(project_, project_.File(fileNumber_).Name, actionName.Trimmed(), name);
    changedMaps_ = MapsOf(edits);
    actionName.Set(name);
    ShowActionTiles();
    Store(true);
    // The changed map lines go into the same history step, so undo and redo move them with the
    // sprite.
    history_->Record(sprite_, current_, std::move(edits));
    return true;
}

bool SpriteEditorModel::DeleteAction(UserInterface& ui) {
    changedMaps_.clear();
    // The last remaining action is never deleted.
    if (sprite_.actionCount <= 1) {
        ui.MsgBox("A sprite must have at least one action");
        return false;
    }
    const std::string spriteName = project_.File(fileNumber_).Name;
    const std::string actionName =
        sprite_.actionNames[static_cast<std::size_t>(action_ - 1)].Trimmed();
    std::vector<PlacedActionEdit> edits;
    if (ActionIsPlaced(project_, spriteName, actionName)) {
        if (ui.Question("This action is used in a map file. Are you sure to delete this action?",
                        "QOR", false) != Answer::Yes)
            return false;
        // Placements get the name of the action that will be first afterwards. For actions A, B,
        // C, deleting A gives them B; deleting B or C gives them A.
        const std::string replacement = sprite_.actionNames[action_ == 1 ? 1 : 0].Str();
        edits = ReplacePlacedAction(project_, spriteName, actionName, replacement);
        changedMaps_ = MapsOf(edits);
    } else if (ui.Question("Are you sure to delete this action?", "QOR", false) != Answer::Yes) {
        return false;
    }
    // After the last action is deleted the one before it is selected. Otherwise the action that
    // moved into this number is selected.
    const bool wasLast = action_ == sprite_.actionCount;
    sprites::DeleteAction(sprite_, action_);
    Store(true);
    // Reset so ShowActionTiles starts on the newly selected action's first frame.
    current_ = 0;
    SelectAction(wasLast ? action_ - 1 : action_);
    history_->Record(sprite_, current_, std::move(edits));
    return true;
}

void SpriteEditorModel::KeepCurrentVisible() {
    const int before = offset_;
    while (current_ - first_ - offset_ < 0 && offset_ > 0) --offset_;
    while (current_ - first_ - offset_ > StripSlots - 1) ++offset_;
    // The strip is rebuilt only when it scrolled.
    if (offset_ != before) ShowActionTiles();
}

void SpriteEditorModel::Rewind() {
    current_ = first_;
    KeepCurrentVisible();
}

void SpriteEditorModel::PrevFrame() {
    // Stepping by hand stops at the action's ends; only Tick wraps round.
    if (current_ > first_) --current_;
    KeepCurrentVisible();
}

void SpriteEditorModel::NextFrame() {
    if (ActionAt(sprite_, current_ + 1) == action_) ++current_;
    KeepCurrentVisible();
}

void SpriteEditorModel::SetPlaying(bool on) {
    playing_ = on;
    // Resetting the countdown makes the first tick after starting or stopping move on at once.
    countdown_ = 0;
    if (!on) KeepCurrentVisible();
}

void SpriteEditorModel::Tick() {
    // With duration 3, one tick moves to the frame and sets the countdown to 2, and two more ticks
    // use it up. The frame shows for 3 ticks.
    if (countdown_ > 0) {
        --countdown_;
        return;
    }
    current_ = NextFrameInAction(sprite_, action_, first_, current_);
    countdown_ = std::max(0, CurrentDuration() - 1);
}

void SpriteEditorModel::Restore(int frame, const std::vector<PlacedActionEdit>& mapEdits,
                                bool undo) {
    // The maps follow the sprite: a rename or delete undone names the old action again.
    changedMaps_ = ApplyPlacedActionEdits(project_, mapEdits, undo);
    current_ = frame;
    const int a = ActionAt(sprite_, current_);
    // The action is the one the restored frame belongs to. When that frame is unused, the current
    // action stays, limited to the restored count.
    action_ = std::clamp(a != 0 ? a : action_, 1, std::max<int>(1, sprite_.actionCount));
    Store(true);
    ShowActionTiles();
    // A frame outside the selected action falls back to the action's first frame.
    if (ActionAt(sprite_, current_) != action_) current_ = first_;
    KeepCurrentVisible();
}

bool SpriteEditorModel::Undo() {
    int frame = 0;
    std::vector<PlacedActionEdit> edits;
    if (!history_->Undo(sprite_, frame, edits)) return false;
    Restore(frame, edits, true);
    return true;
}

Status SpriteEditorModel::Discard() {
    std::vector<int> maps;
    // Undo runs until the history refuses, collecting every map any of those steps changed, each
    // once.
    while (Undo())
        for (int n : changedMaps_)
            if (std::find(maps.begin(), maps.end(), n) == maps.end()) maps.push_back(n);
    // The baseline is applied after the undo steps, so the sprite's state is the one kept at
    // opening.
    const Status restored = baseline_.Restore(project_);
    ProjectFile& entry = project_.File(fileNumber_);
    const bool modified = entry.Modified;
    sprite_ = entry.Sprite;
    current_ = 0;
    // The action stays selected when it still exists; otherwise the last one is.
    SelectAction(std::min<int>(action_, std::max<int>(1, sprite_.actionCount)));
    entry.Modified = modified;  // finding the frames' tiles again is no change of the user's
    // The caller gets every map the whole discard changed, not just the last step's.
    changedMaps_ = maps;
    return restored;
}

bool SpriteEditorModel::Redo() {
    int frame = 0;
    std::vector<PlacedActionEdit> edits;
    if (!history_->Redo(sprite_, frame, edits)) return false;
    Restore(frame, edits, false);
    return true;
}

}  // namespace qor::sprites
