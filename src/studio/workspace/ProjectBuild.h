// The build the studio runs: compile, assemble and write the calculator files.
#pragma once

#include "studio/workspace/BuildRunner.h"

namespace qor::studio {

// The whole build chain of this program, or an empty function while it is not linked in.
BuildFunction DefaultBuildFunction();

}  // namespace qor::studio
