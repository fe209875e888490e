// The sprite editor's model: the working sprite, the action strip, the animation and the undo
// history, with every rule of the window but none of its widgets.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/Result.h"
#include "core/graphics/EntryBaseline.h"
#include "core/graphics/UndoHistory.h"
#include "core/project/Project.h"
#include "core/project/UserInterface.h"

namespace qor::sprites {

constexpr int StripSlots = 8;
constexpr int SpriteUndoSlots = 10;
inline constexpr const char* SpriteFullMessage =
    "A sprite can't have more than 100 actions or 600 frames";

// One action line of a map placement, changed by renaming or deleting an action.
struct PlacedActionEdit {
    int map = 0;         // FileNumber of the Map entry
    int placement = 0;   // the placement's Sprite block in the description, from 1
    std::string sprite;  // the placement's sprite line, without trailing blanks
    std::string before, after;
};

// Ten sprite states with the frame shown at each. Position 2 is the state at opening, so Undo
// is offered from position 3 on; a step recorded at position 10 drops the oldest state. A step
// that renamed or deleted an action keeps the map lines it changed, so undoing and redoing it
// change those lines back and forth with the sprite.
class SpriteHistory {
public:
    void Record(const SpriteData& sprite, int currentFrame,
                std::vector<PlacedActionEdit> mapEdits = {}) {
        slots_.Record({sprite, currentFrame, std::move(mapEdits)});
    }
    // The state to show, or false when the rule does not allow the step. mapEdits gets the map
    // lines of the step undone or redone.
    bool Undo(SpriteData& sprite, int& currentFrame, std::vector<PlacedActionEdit>& mapEdits);
    bool Redo(SpriteData& sprite, int& currentFrame, std::vector<PlacedActionEdit>& mapEdits);
    bool CanUndo() const { return slots_.Position() >= 3; }
    bool CanRedo() const { return slots_.CanRedo(); }
    int Position() const { return slots_.Position(); }

private:
    struct Slot {
        SpriteData sprite;
        int currentFrame = 0;
        std::vector<PlacedActionEdit> mapEdits;  // made by the step that led to this state
    };
    graphics::UndoHistory<Slot, SpriteUndoSlots> slots_;
};

// One slot of the eight-slot action strip.
struct StripSlot {
    int frame = 0;       // position in the frame list; 0 = nothing in this slot
    int tileNumber = 0;  // 0 = no tile: the label is red
    std::string label;   // the tile's Name, or "??? " and the frame's 20-character tile name
};

class SpriteEditorModel {
public:
    SpriteEditorModel(Project& project, int fileNumber);

    // LoadSprite, the first action selected and its strip shown: what opening the window does.
    void Open();
    int FileNumber() const { return fileNumber_; }
    const SpriteData& Sprite() const { return sprite_; }
    std::vector<std::string> ActionNames() const;

    int CurrentAction() const { return action_; }
    int FirstFrame() const { return first_; }
    int CurrentFrame() const { return current_; }
    int StripOffset() const { return offset_; }
    const std::array<StripSlot, StripSlots>& Strip() const { return strip_; }
    // Slot of the frame marker, or -1 when it is hidden (off the strip or playing).
    int MarkerSlot() const;
    // The frame's number within its action, from 1.
    int FrameLabel() const { return current_ - first_ + 1; }
    int CurrentDuration() const;
    // The Tile entry of the frame shown, or null; the previous frame of the action likewise.
    const ProjectFile* CurrentTile() const;
    const ProjectFile* PreviousTile() const;

    // Changing the selected action: strip from its first frame, first frame shown.
    void SelectAction(int action);
    void ScrollStrip(int delta);
    // A click on action slot k: shows its frame when it belongs to the action.
    bool SelectSlot(int slot);
    // Tiles in the project changed (added, renamed, removed): the strip is rebuilt.
    void Refresh();

    // A drop or an insert that would need more than 600 frames is refused with a message.
    bool DropTile(int slot, const std::string& tileName, UserInterface& ui);
    bool InsertFrame(UserInterface& ui);
    void RemoveFrame();
    void SetDuration(int duration);
    // The three actions that ask the user. False when nothing changed.
    bool AddAction(UserInterface& ui);
    bool RenameAction(UserInterface& ui);
    bool DeleteAction(UserInterface& ui);
    // FileNumbers of the maps whose descriptions the last rename, delete, undo or redo changed.
    const std::vector<int>& ChangedMaps() const { return changedMaps_; }

    void Rewind();
    void PrevFrame();
    void NextFrame();
    void SetPlaying(bool on);
    bool Playing() const { return playing_; }
    // One timer tick: a frame of duration d stays for d ticks.
    void Tick();

    bool Undo();
    bool Redo();
    // Discard: every step still in the history is undone (the maps follow), then the sprite on
    // disk comes back, or the sprite as it was at opening when it was never saved.
    Status Discard();
    bool CanUndo() const { return history_->CanUndo(); }
    bool CanRedo() const { return history_->CanRedo(); }

private:
    void Store(bool changed);
    void ShowActionTiles();
    void KeepCurrentVisible();
    void Changed();  // MakeEnr2 + store
    void Restore(int frame, const std::vector<PlacedActionEdit>& mapEdits, bool undo);

    Project& project_;
    int fileNumber_;
    SpriteData sprite_;
    int action_ = 1;
    int first_ = 1;
    int current_ = 0;
    int offset_ = 0;
    bool playing_ = false;
    int countdown_ = 0;
    std::array<StripSlot, StripSlots> strip_;
    std::unique_ptr<SpriteHistory> history_;
    std::vector<int> changedMaps_;
    graphics::EntryBaseline baseline_;
};

// Map descriptions: in every map, the placements of sprite spriteName showing action
// actionName (both compared without trailing blanks) get newAction on their action line.
// Returns the lines changed.
std::vector<PlacedActionEdit> ReplacePlacedAction(Project& project, const std::string& spriteName,
                                                  const std::string& actionName,
                                                  const std::string& newAction);
// Makes the edits again (before becomes after) or undoes them; a line that no longer holds what
// the edit expects (the map changed since) is left as it is. Returns the maps changed.
std::vector<int> ApplyPlacedActionEdits(Project& project,
                                        const std::vector<PlacedActionEdit>& edits, bool undo);
// The maps named by edits, each once.
std::vector<int> MapsOf(const std::vector<PlacedActionEdit>& edits);
// True when some map places sprite spriteName showing actionName.
bool ActionIsPlaced(const Project& project, const std::string& spriteName,
                    const std::string& actionName);

}  // namespace qor::sprites
