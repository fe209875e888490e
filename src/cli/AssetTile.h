// The tile half of `qor asset`: a square PNG of 8, 16 or 32 pixels in and out of a Tile member.
#pragma once

#include <string>
#include <vector>

#include "core/project/Project.h"

namespace qor::cli {

// qor asset import PROJECT.qpr FILE.png --tile NAME [--replace]; options are the arguments after
// FILE. Returns the exit status.
int ImportTileAsset(const std::string& projectPath, const std::string& file,
                    const std::vector<std::string>& options);
// qor asset export for a Tile entry: its size square, transparent pixels transparent.
int ExportTileAsset(const Project& project, int fileNumber, const std::string& outPath);

inline constexpr const char* kTileImportUsage =
    "asset import PROJECT.qpr FILE.png --tile NAME [--replace]";

}  // namespace qor::cli
