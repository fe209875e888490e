// Every QOR-Basic block of every page of docs/ compiles as the page shows it, and a block the page
// shows as refused is refused. A fence marks what a block is:
//   ```qor-basic                 a whole module
//   ```qor-basic fragment        lines of a procedure (the page shows them inside one)
//   ```qor-basic fragment NAME   lines of the Loop Wizard's procedure NAME, which the page fills
//                                block by block: compiled after the page's earlier NAME blocks
//   ```qor-basic fails           a module the compiler refuses
// Blocks are compiled in the example game's project, so they can use its tiles, map, sprites
// and the Loop Wizard's macros and names (cam, mapsprites, Player1). An unmarked block that looks
// like QOR-Basic is an error: it would escape this test.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string_view>

#include "core/build/BuildProject.h"
#include "core/project/ProjectEdits.h"
#include "core/project/ProjectIO.h"
#include "core/project/ScriptedUserInterface.h"

namespace qor {
namespace {

namespace fs = std::filesystem;

struct Block {
    std::string page;
    int line = 0;  // of the opening fence
    std::string info;
    std::string text;  // CR LF lines, the fence's indentation removed
};

std::vector<Block> BlocksOf(const fs::path& page) {
    std::ifstream in(page);
    std::vector<Block> blocks;
    std::string line;
    int number = 0;
    Block* open = nullptr;
    size_t indent = 0;
    while (std::getline(in, line)) {
        ++number;
        const size_t start = line.find_first_not_of(' ');
        const bool fence = start != std::string::npos && line.compare(start, 3, "```") == 0;
        if (fence && !open) {
            blocks.push_back({page.filename().string(), number, line.substr(start + 3), {}});
            open = &blocks.back();
            indent = start;
        } else if (fence) {
            open = nullptr;
        } else if (open) {
            const size_t cut = std::min(indent, line.find_first_not_of(' ') == std::string::npos
                                                    ? line.size()
                                                    : line.find_first_not_of(' '));
            open->text += line.substr(cut) + "\r\n";
        }
    }
    return blocks;
}

bool DeclaresMain(const std::string& text) {
    return text.find("Procedure MAIN") != std::string::npos;
}

bool LooksLikeQorBasic(const std::string& text) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos) continue;
        const std::string_view rest = std::string_view(line).substr(start);
        if (rest == "Do" || rest == "EndIf" || rest == "Next") return true;
        for (std::string_view word : {"Procedure ", "Function ", "Local ", "Public ", "Locate ",
                                      "If ", "For ", "Do While ", "Loop While "})
            if (rest.substr(0, word.size()) == word) return true;
    }
    return false;
}

// The example game with the block added as a module: a block with its own MAIN replaces the
// game's, a fragment goes into a procedure of its own (after `before`).
BuildArtefacts Compile(const Block& block, const std::string& before, RecordingOutput& out) {
    Project project;
    ScriptedUserInterface ui;
    Workspace ws{ui};
    const std::string game = std::string(QOR_SOURCE_DIR) + "/examples/game/game.qpr";
    EXPECT_TRUE(OpenProject(project, ws, game, "game.qpr").Ok());
    const bool fragment = block.info.find("fragment") != std::string::npos;
    if (!fragment && DeclaresMain(block.text)) RemoveMember(project, project.FindByName("Main"));
    const int n = project.FreeEntry();
    ProjectFile& doc = project.File(n);
    doc.Name = "DocBlock";
    doc.Kind = FileKind::Module;
    doc.Text = fragment ? "Procedure DocFragment\r\n" + before + block.text : block.text;
    return BuildProject(project, out);
}

std::vector<Block> AllBlocks() {
    std::vector<Block> all;
    std::vector<fs::path> pages;
    for (const auto& e : fs::recursive_directory_iterator(std::string(QOR_SOURCE_DIR) + "/docs"))
        if (e.path().extension() == ".md") pages.push_back(e.path());
    std::sort(pages.begin(), pages.end());
    for (const fs::path& page : pages)
        for (Block& b : BlocksOf(page)) all.push_back(std::move(b));
    return all;
}

TEST(Docs, EveryQorBasicBlockCompilesAsThePageSays) {
    int compiled = 0, refused = 0;
    // The blocks so far of each named procedure of a page; it starts as the wizard's does.
    std::map<std::string, std::string> filled;
    for (const Block& block : AllBlocks()) {
        SCOPED_TRACE(block.page + ":" + std::to_string(block.line) + " ```" + block.info);
        if (block.info.rfind("qor-basic", 0) != 0) {
            EXPECT_FALSE(LooksLikeQorBasic(block.text))
                << "a QOR-Basic block without the qor-basic mark:\n"
                << block.text;
            continue;
        }
        std::string before;
        if (const size_t at = block.info.find("fragment "); at != std::string::npos) {
            std::string& earlier = filled[block.page + " " + block.info.substr(at + 9)];
            if (earlier.empty()) earlier = "\tScreenInit\r\n";
            before = earlier;
            earlier += block.text;
        }
        RecordingOutput out;
        const BuildArtefacts built = Compile(block, before, out);
        if (block.info.find("fails") != std::string::npos) {
            EXPECT_FALSE(built.Ok()) << "compiles, but the page shows it refused:\n" << block.text;
            ++refused;
        } else {
            EXPECT_TRUE(built.Ok()) << out.All() << "\n" << block.text;
            ++compiled;
        }
    }
    // The pages do show examples of both kinds; a parsing fault that found none would pass.
    EXPECT_GT(compiled, 10);
    EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace qor
