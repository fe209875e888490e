// Where the documentation and examples that ship with the program are.
#pragma once

#include <QString>

namespace qor::studio {

// The folder `name` (docs, examples) of the program's shared data, looked up beside the program:
// <prefix>/bin/../share/qor-studio when installed, <build>/share/qor-studio from a build tree.
// Empty when neither exists.
QString FindDataFolder(const QString& programFolder, const QString& name);

// The same, beside this running program.
QString DataFolder(const QString& name);

}  // namespace qor::studio
