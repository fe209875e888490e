// The build chain of the studio.
#include "studio/workspace/ProjectBuild.h"

namespace qor::studio {

BuildFunction DefaultBuildFunction() { return {}; }

}  // namespace qor::studio
