// A copy of the project for a build that runs while the user goes on editing the original.
#pragma once

#include <memory>

#include "core/project/Project.h"

namespace qor {

// Settings, every used entry and every used pool slot; the new-name counters stay behind.
std::unique_ptr<Project> SnapshotProject(const Project& project);

}  // namespace qor
