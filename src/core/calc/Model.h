// The calculator models: what a build makes files for and what the simulator runs.
#pragma once

#include <string_view>

namespace qor {

enum class CalcModel { Ti89, Ti92Plus };

// Extension of a program or data file for model: ".89z" or ".9xz".
constexpr std::string_view FileExtension(CalcModel model) {
    return model == CalcModel::Ti89 ? ".89z" : ".9xz";
}

}  // namespace qor
