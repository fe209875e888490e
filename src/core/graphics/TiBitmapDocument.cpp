// The TI-bitmap document: pool slot, history, model size and Discard.
#include "core/graphics/TiBitmapDocument.h"

#include <utility>

namespace qor::graphics {

// Keeps a reference to the project, so the project must outlive the document; nothing is read
// until Load or another call.
TiBitmapDocument::TiBitmapDocument(Project& project, int fileNumber)
    : project_(project), fileNumber_(fileNumber) {}

// Gives the pool bitmap only when the file number is in 1..MaxFiles and the entry is a used
// TI-bitmap whose Link names a pool slot in 1..MaxBitmaps. Every writing method goes through it,
// so a preview with file number 0 changes nothing.
TiBitmapData* TiBitmapDocument::MutableBitmap() {
    if (fileNumber_ < 1 || fileNumber_ > MaxFiles) return nullptr;
    // std::as_const picks the const File overload, so checking the entry never goes through the
    // writable accessor.
    const ProjectFile& f = std::as_const(project_).File(fileNumber_);
    if (f.IsFree() || f.Kind != FileKind::TiBitmap || f.Link < 1 || f.Link > MaxBitmaps)
        return nullptr;
    return &project_.Bitmap(f.Link);
}

const TiBitmapData* TiBitmapDocument::Bitmap() const {
    return const_cast<TiBitmapDocument*>(this)->MutableBitmap();
}

void TiBitmapDocument::Load() {
    const TiBitmapData* b = Bitmap();
    if (!b) return;
    // The baseline is taken before the history is seeded, so Discard can bring this entry back.
    baseline_ = EntryBaseline(project_, fileNumber_);
    history_.Reset();
    history_.Keep(*b);
}

bool TiBitmapDocument::ChooseModel(bool ti89) {
    TiBitmapData* b = MutableBitmap();
    const int16_t w = ti89 ? 160 : ScreenWidth;
    const int16_t h = ti89 ? 100 : ScreenHeight;
    // Returns false without touching Modified when there is no bitmap or the size already matches.
    // For example, ti89 with a bitmap already 160 x 100.
    if (!b || (b->width == w && b->height == h)) return false;
    b->width = w;
    b->height = h;
    project_.File(fileNumber_).Modified = true;
    return true;
}

void TiBitmapDocument::PictureChanged(const TiBitmapData& picture) {
    TiBitmapData* b = MutableBitmap();
    if (!b) return;
    b->pixels = picture.pixels;
    b->width = picture.width;
    b->height = picture.height;
    project_.File(fileNumber_).Modified = true;
    history_.Record(*b);
}

const TiBitmapData* TiBitmapDocument::Show(const TiBitmapData* state) {
    TiBitmapData* b = MutableBitmap();
    if (!state || !b) return nullptr;
    // Only the pixels come from the history state; width and height keep whatever ChooseModel set.
    b->pixels = state->pixels;
    project_.File(fileNumber_).Modified = true;
    return state;
}

const TiBitmapData* TiBitmapDocument::Undo() { return Show(history_.Undo()); }

const TiBitmapData* TiBitmapDocument::Redo() { return Show(history_.Redo()); }

Status TiBitmapDocument::Discard() {
    if (!Bitmap()) return {};
    const Status restored = baseline_.Restore(project_);
    history_.Reset();
    // The restore may leave the entry without a bitmap, so the history is seeded only when one is
    // still there.
    if (const TiBitmapData* b = Bitmap()) history_.Keep(*b);
    return restored;
}

}  // namespace qor::graphics
