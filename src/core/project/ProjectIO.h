// Reading and writing the project file and the six member formats, and the operations that move
// members between disk and the project model.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Result.h"
#include "core/project/Names.h"
#include "core/project/Project.h"
#include "core/project/Records.h"
#include "core/project/WorkspaceHooks.h"

namespace qor {

// ---- Byte-level formats: pure functions, no file system, no model. ----

constexpr std::size_t TileFileSize = 2054;     // name length, size, 1024 pixels, padding
constexpr std::size_t TileFileMinSize = 2052;  // a tile file may end after its pixels
constexpr std::size_t SpriteFileSize = 17632;
constexpr std::size_t TiBitmapFileSize = 61444;
constexpr std::size_t AutomationFileSize = 80;

// Tile (".til"). The name is not stored: ReadTile leaves it empty, WriteTile ignores it.
Result<TileData> ReadTile(std::string_view bytes);
std::string WriteTile(const TileData& tile);

// Sprite (".spr"). The name is written as 30 spaces and read back as stored.
Result<SpriteData> ReadSprite(std::string_view bytes);
std::string WriteSprite(const SpriteData& sprite);

// TI bitmap (".tbp"), also the form of each map block.
Result<TiBitmapData> ReadTiBitmap(std::string_view bytes);
std::string WriteTiBitmap(const TiBitmapData& bitmap);

// Automation (".aut"): the 80-byte record (a longer file is read from its first record).
Result<AutomationRecord> ReadAutomation(std::string_view bytes);
std::string WriteAutomation(const AutomationRecord& record);

// Module (".qor"): every line of the file followed by CR LF.
std::string ReadModule(std::string_view bytes);
// The text, followed by CR LF unless it is empty or already ends with a line end.
std::string WriteModule(std::string_view text);

// Map (".map"): the description text up to and including its "Bitmaps" line, then 8 blocks.
struct MapFileData {
    std::string text;                  // every line ended by CR LF, the last one "Bitmaps"
    std::vector<TiBitmapData> blocks;  // MapBlocks blocks, 1 to 8 in order
};
Result<MapFileData> ReadMap(std::string_view bytes);
// blocks points at MapBlocks consecutive blocks. A text that does not end with the line
// "Bitmaps" gets one, so the file can always be read back.
std::string WriteMap(std::string_view text, const TiBitmapData* blocks);

// Project file (".qpr").
struct ProjectFileMember {
    std::string name;
    std::string fileName;
    bool hasFileName = true;  // false when the file ended right after the name line
};
struct ProjectFileContent {
    std::optional<std::string> projectName;
    std::optional<double> version;
    std::optional<std::string> onCalcName;  // already cut to 8 characters
    std::optional<std::string> projectComment;
    std::optional<int16_t> compFor89;
    std::optional<int16_t> compFor92;
    std::vector<ProjectFileMember> members;  // in file order
};
inline constexpr const char* NotAProjectMessage = "This is not a Qor project file";
// Fails with NotAProjectMessage when the first line is not exactly "QOR project file".
Result<ProjectFileContent> ParseProjectFile(std::string_view text);
// Lines 1 to 7 from the settings, then an empty line, Name and FileName per member; CR LF ends.
std::string WriteProjectFile(const ProjectSettings& settings,
                             const std::vector<ProjectFileMember>& members);

// ---- Names and paths ----

// The program's name on the calculator (OnCalcName) names a calculator variable and the program
// files: letters, digits and '_' only, starting with a letter.
Status CheckProgramName(std::string_view name);
// The text after the last '/' or '\' (the whole text when there is none).
std::string FileNamePart(std::string_view path);
// Up to and including the last '/' or '\' (empty when there is none).
std::string FolderPart(std::string_view path);
// Extension of the kind (".qor", ".til", ...) and the save-dialog filter.
std::string_view KindExtension(FileKind kind);
std::string_view KindFilter(FileKind kind);

// ---- Operations on the model ----

// The entries a save lists in the project file, in its order: every member with a file, sprites
// after the others and automation entries last, as OpenProject loads and numbers them.
std::vector<int> EntriesOnReopen(const Project& project);

// Replaces the open project by the one at path. Fails, changing nothing, when the file cannot be
// read or is not a project file (the message has been shown). Members that fail to load are
// reported through ws.ui one by one and the load goes on; refused, when given, gets their names.
Status OpenProject(Project& project, Workspace& ws, const std::string& path,
                   const std::string& displayName, std::vector<std::string>* refused = nullptr);

enum class SaveOutcome { Saved, Cancelled, Failed };

// Writes the project file and every member to ProjectPath; runs SaveProjectAs when it is empty.
SaveOutcome SaveProject(Project& project, Workspace& ws);
// Asks for a folder below ws.projectsFolder and a file name, then saves there.
SaveOutcome SaveProjectAs(Project& project, Workspace& ws);
// Writes one entry into the project folder, asking for a file name when it has none yet.
SaveOutcome SaveOneFile(Project& project, Workspace& ws, int fileNumber);
// Reads one member file into the first free entry; the kind follows from the path's extension.
// Returns the entry's FileNumber, or 0 when nothing was added (the reason has been shown).
int AddOneFile(Project& project, Workspace& ws, const std::string& path,
               const std::string& displayName);

}  // namespace qor
