// What the parts of `qor asset` share: the exit statuses and the failure line.
#pragma once

#include <cstdio>
#include <string>

namespace qor::cli {

// 0 done, 1 refused (the message on standard error), 2 bad arguments or project file.
enum AssetExit { kDone = 0, kRefused = 1, kBadUsage = 2 };

// Writes "qor asset: message" to standard error and returns status.
inline int AssetFail(const std::string& message, int status) {
    std::fprintf(stderr, "qor asset: %s\n", message.c_str());
    return status;
}

}  // namespace qor::cli
