// The one check of every name that enters a project: member names (typed, imported, read from a
// project or member file) and the routine and variable names the wizards write into modules.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/Result.h"
#include "core/project/Project.h"

namespace qor {

// Longest member name: the file name it gets, with its extension and the save's temporary suffix,
// must fit the file system's 255 bytes.
constexpr std::size_t MaxMemberNameLength = 240;
// A sprite frame keeps 20 characters of its tile's name; automation files keep 30 of their own
// name and of their map's.
constexpr std::size_t MaxTileNameLength = 20;
constexpr std::size_t MaxRecordNameLength = 30;

// Refuses a name that could place a file outside the project folder: empty, "." or "..", or
// holding '/', '\', ':' or a NUL byte.
Status CheckMemberFileName(std::string_view name);
// Tiles and TI bitmaps become labels of the program's data, so their names hold letters, digits
// and '_' only and do not start with a digit. Refuses any other name of such a kind with a message
// naming the member and the first character that cannot be used; other kinds pass.
Status CheckLabelName(std::string_view name, FileKind kind);

// A name for a member of kind: CheckMemberFileName, no control character (a line break would
// split the project file), no blank at either end, short enough for the records that keep it,
// CheckLabelName, and no other entry or unloaded member of that name when case is ignored (the
// program's names ignore case). self is the entry being renamed, 0 for a new one.
Status CheckMemberName(const Project& project, std::string_view name, FileKind kind, int self = 0);

// A routine or variable name a wizard declares in a new module: a QOR-Basic name (a letter, then
// letters, digits or '_'), not a reserved word, not a built-in routine, not a member of the
// project and not declared by any module of it (routines and module-level variables), nor in
// ownText, the module that will hold it. what names the name in messages ("module").
Status CheckDeclaredName(const Project& project, std::string_view name, std::string_view what,
                         std::string_view ownText = {});

// Every name a module text declares: routines, their parameters and locals, and module-level
// variables. topLevelOnly keeps routines and module-level variables only.
std::vector<std::string> DeclaredNames(std::string_view moduleText, bool topLevelOnly);

}  // namespace qor
