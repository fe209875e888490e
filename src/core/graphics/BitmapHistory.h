// The ten-step undo history of a TI-bitmap window: whole pictures, the oldest dropped first.
#pragma once

#include <array>

#include "core/project/Records.h"

namespace qor::graphics {

class BitmapHistory {
public:
    static constexpr int kLevels = 10;

    // Level 0: empty. Each push goes one level up; past ten the oldest picture is dropped.
    void Push(const TiBitmapData& picture);
    bool CanUndo() const { return level_ >= 2; }
    bool CanRedo() const { return level_ < kLevels && level_ >= 0 && used_[static_cast<size_t>(level_)]; }
    // The picture to show after stepping back or forward; nullptr when the step is not allowed.
    const TiBitmapData* Undo();
    const TiBitmapData* Redo();
    int Level() const { return level_; }
    void Reset() { level_ = 0; used_.fill(false); }

private:
    // entries_[i] is level i + 1; used_[i] says whether level i + 1 holds a picture.
    std::array<TiBitmapData, kLevels> entries_{};
    std::array<bool, kLevels> used_{};
    int level_ = 0;
};

}  // namespace qor::graphics
