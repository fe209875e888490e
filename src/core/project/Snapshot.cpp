// The project copy a background build reads.
#include "core/project/Snapshot.h"

namespace qor {

std::unique_ptr<Project> SnapshotProject(const Project& project) {
    auto copy = std::make_unique<Project>();
    copy->Settings = project.Settings;
    // Free entries stay unallocated in the copy: copying all of them would cost some 30 MB.
    for (int i = 1; i <= MaxFiles; ++i)
        if (!project.File(i).IsFree()) copy->File(i) = project.File(i);
    for (int s = 1; s <= MaxBitmaps; ++s)
        if (!project.Bitmap(s).IsFree()) copy->Bitmap(s) = project.Bitmap(s);
    return copy;
}

}  // namespace qor
