// The link on the calculator community's link libraries (libticalcs, libticables, libtifiles).
// Only this folder includes their headers; everything else sees the Link interface.
#pragma once

#include <memory>

#include "link/Link.h"

namespace qor::link {

// A link that talks to real cables. Library messages go nowhere unless QOR_LINK_LOG is set, in
// which case they are printed on standard error.
std::unique_ptr<Link> MakeTiLink();

}  // namespace qor::link
