// The example game of examples/game, built in memory with the wizards and saved with the
// project's own writers.
#pragma once

#include <string>

#include "core/Result.h"
#include "core/project/Project.h"

namespace qor {

// Fills an empty project with the game: tiles, two sprites, the map, the title picture, the main
// module and the modules the loop and high-score wizards write (the loop module completed with
// the gameplay).
Status BuildGameProject(Project& project);

// Writes <parentFolder>/game/game.qpr and its members; the message of the first problem otherwise.
Status WriteGameProject(const std::string& parentFolder);

}  // namespace qor
