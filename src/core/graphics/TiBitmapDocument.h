// The TI-bitmap window's document: the bitmap in its pool slot, the ten-picture history, the
// calculator model the picture is made for, and the state Discard brings back.
#pragma once

#include "core/Result.h"
#include "core/graphics/EntryBaseline.h"
#include "core/graphics/UndoHistory.h"
#include "core/project/Project.h"

namespace qor::graphics {

class TiBitmapDocument {
public:
    static constexpr int HistorySlots = 10;
    using History = UndoHistory<TiBitmapData, HistorySlots>;

    // fileNumber 0: a preview without a bitmap (the screen design window's); nothing is kept.
    TiBitmapDocument(Project& project, int fileNumber);

    int FileNumber() const { return fileNumber_; }
    // The bitmap in the pool, or null when the entry has none.
    const TiBitmapData* Bitmap() const;
    // TiBitmapYukle: the history starts with the bitmap as it is; nothing is marked modified.
    void Load();
    // TI-89 (160 x 100) or TI-92 Plus (240 x 128): the bitmap takes that size, the hidden
    // pixels stay. True when the size changed.
    bool ChooseModel(bool ti89);
    // The user changed the picture: it goes into the pool slot and onto the history.
    void PictureChanged(const TiBitmapData& picture);
    // The picture to show after Undo or Redo (the bitmap keeps its own size), or null.
    const TiBitmapData* Undo();
    const TiBitmapData* Redo();
    const History& history() const { return history_; }

    // Discard: the bitmap on disk, or the one the window opened with when never saved.
    Status Discard();

private:
    TiBitmapData* MutableBitmap();
    const TiBitmapData* Show(const TiBitmapData* state);

    Project& project_;
    int fileNumber_;
    History history_;
    EntryBaseline baseline_;
};

}  // namespace qor::graphics
