// The ten-step history of the TI-bitmap window.
#include "core/graphics/BitmapHistory.h"

#include <algorithm>

namespace qor::graphics {

void BitmapHistory::Push(const TiBitmapData& picture) {
    // At the top level the array rotates left, dropping entries_[0], the oldest, and the new
    // picture takes the last slot.
    if (level_ + 1 > kLevels) {
        std::rotate(entries_.begin(), entries_.begin() + 1, entries_.end());
        level_ = kLevels;
    } else {
        ++level_;
    }
    entries_[static_cast<size_t>(level_ - 1)] = picture;
    used_[static_cast<size_t>(level_ - 1)] = true;
    // Levels above the new one are marked unused, so a push after an undo discards the redo steps.
    for (int i = level_; i < kLevels; ++i) used_[static_cast<size_t>(i)] = false;
}

const TiBitmapData* BitmapHistory::Undo() {
    if (!CanUndo()) return nullptr;
    // Level 1 is the first picture, so Undo needs level 2 and returns the picture one level down.
    --level_;
    return &entries_[static_cast<size_t>(level_ - 1)];
}

const TiBitmapData* BitmapHistory::Redo() {
    if (!CanRedo()) return nullptr;
    ++level_;
    return &entries_[static_cast<size_t>(level_ - 1)];
}

}  // namespace qor::graphics
