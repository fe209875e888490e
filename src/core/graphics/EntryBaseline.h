// What an editor's entry held when the editor opened, and the Discard that brings a member back:
// its file on disk when it was saved, else that state.
#pragma once

#include <vector>

#include "core/Result.h"
#include "core/project/Project.h"

namespace qor::graphics {

class EntryBaseline {
public:
    EntryBaseline() = default;
    // Takes the entry and the pool slots it links (one for a TI bitmap, eight for a map).
    EntryBaseline(const Project& project, int fileNumber);

    // Brings back the picture, sprite or description of a tile, sprite, TI bitmap or map entry:
    // from its file when the member was saved (it is then not modified), else as it was taken.
    // When the saved file cannot be read, the state taken comes back and the message says why.
    Status Restore(Project& project) const;

private:
    void RestoreTaken(Project& project) const;

    int fileNumber_ = 0;
    ProjectFile entry_;
    std::vector<TiBitmapData> blocks_;
};

}  // namespace qor::graphics
