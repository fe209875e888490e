// The TiBitmap half of `qor asset`: importing a PC picture as a TiBitmap member and exporting a
// TiBitmap as the calculator screen shows it.
#pragma once

#include <string>
#include <vector>

#include "core/project/Project.h"

namespace qor::cli {

// qor asset import PROJECT.qpr FILE --bitmap NAME [--model 89|92p] [--darkness D] [--contrast C]
// [--no-stretch]. options are the arguments after FILE. Returns the exit status.
int ImportBitmapAsset(const std::string& projectPath, const std::string& file,
                      const std::vector<std::string>& options);
// qor asset export for a TiBitmap entry: a PNG of its width x height pixels in the screen's greys.
int ExportBitmapAsset(const Project& project, int fileNumber, const std::string& outPath);

inline constexpr const char* kBitmapImportUsage =
    "asset import PROJECT.qpr FILE --bitmap NAME [--model 89|92p] [--darkness D] [--contrast C] "
    "[--no-stretch]";

}  // namespace qor::cli
