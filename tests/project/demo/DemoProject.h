// The sample project of examples/demo, built in memory and saved with the project's own writers.
#pragma once

#include <string>

#include "core/Result.h"

namespace qor {

// Writes <parentFolder>/demo/demo.qpr and its members; the message of the first problem otherwise.
Status WriteDemoProject(const std::string& parentFolder);

}  // namespace qor
