// The example game, played in the simulator with scripted keys on both models: the title, the
// player walking, the score after a coin, the end of the game and the high-score table.
#include <map>

#include "RunSupport.h"
#include "game/GameProject.h"

namespace qor {
namespace {

using namespace qor::testing;

TEST(GameProject, CommittedFilesAreWhatTheWritersProduce) {
    TempDir dir;
    const Status s = WriteGameProject(dir.Path().string());
    ASSERT_TRUE(s.Ok()) << s.Message();
    std::map<std::string, std::string> made, committed;
    for (const auto& e : fs::directory_iterator(dir.Path() / "game"))
        made[e.path().filename().string()] = ReadBytes(e.path().string());
    for (const auto& e : fs::directory_iterator(std::string(QOR_SOURCE_DIR) + "/examples/game"))
        committed[e.path().filename().string()] = ReadBytes(e.path().string());
    ASSERT_EQ(made.size(), committed.size());
    for (const auto& [name, bytes] : made) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(committed.count(name));
        EXPECT_TRUE(committed.at(name) == bytes) << "run qor_make_game examples to refresh";
    }
}

struct Shot {
    int status = -1;
    std::string trace;
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;
    int Ink(int x0, int y0, int x1, int y1, bool greyOnly = false) const {
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const uint8_t p = pixels[static_cast<size_t>(y * width + x)];
                n += greyOnly ? (p != 0 && p != 255) : p != 255;
            }
        return n;
    }
    bool Has(const std::string& line) const { return trace.find(line + "\n") != std::string::npos; }
    static int Count(const std::string& text, const std::string& line) {
        int n = 0;
        for (size_t at = text.find(line + "\n"); at != std::string::npos;
             at = text.find(line + "\n", at + 1))
            ++n;
        return n;
    }
};

struct Model {
    const char* option;
    const char* left;
    const char* right;
    const char* up;
};
const Model kModels[] = {{"89", "KEY89_LEFT", "KEY89_RIGHT", "KEY89_UP"},
                         {"92p", "KEY92_LEFT", "KEY92_RIGHT", "KEY92_UP"}};

class GameRun : public ExampleRun, public ::testing::WithParamInterface<Model> {
protected:
    void SetUp() override { Copy("game", "game.qpr"); }
    Shot Play(const std::string& keys, const std::string& presses, double seconds) {
        Shot s;
        const QorRun r =
            RunQor("run " + Project() + " --model " + GetParam().option + " --trace --keys '" +
                       keys + "' " + presses + " --timeout " + std::to_string(seconds) +
                       " --screenshot '" + (dir_ / "shot.png") + "'",
                   dir_);
        s.status = r.status;
        s.trace = r.out;
        s.pixels = ReadGreyPng(ReadBytes(dir_ / "shot.png"), s.width, s.height);
        EXPECT_EQ(s.pixels.size(), static_cast<size_t>(s.width * s.height)) << r.err;
        if (s.pixels.empty()) s.pixels.assign(static_cast<size_t>(s.width * s.height), 255);
        return s;
    }
    std::string Press(const char* key, double at, double length) {
        return std::string(" --press ") + key + "@" + std::to_string(at) + "+" +
               std::to_string(length);
    }
};

TEST_P(GameRun, TitleThenThePlayerWalksAndTakesACoin) {
    const Shot title = Play("", "", 2);
    EXPECT_EQ(title.status, 5) << "the title waits for a key";
    EXPECT_GT(title.Ink(2, 22, 157, 51, true), 2000) << "the grey band of the title picture";
    EXPECT_GT(title.Ink(20, 26, 140, 48) - title.Ink(20, 26, 140, 48, true), 100)
        << "the black name";

    // The player starts at x 16 on the ground (rows 68 to 83); LEFT walks it to the map's edge.
    const Shot start = Play("ENTER", "", 1);
    EXPECT_EQ(start.status, 3) << "the game loop runs";
    EXPECT_GT(start.Ink(16, 60, 31, 83), 20);
    EXPECT_EQ(start.Ink(0, 60, 15, 83), 0);
    const Shot left = Play("ENTER", Press(GetParam().left, 0.2, 0.6), 1);
    EXPECT_GT(left.Ink(0, 60, 15, 83), 20) << "the player walked left";
    EXPECT_EQ(left.Ink(17, 60, 31, 83), 0);
    EXPECT_TRUE(start.Has("DrawStr 26 1 \"0\" 4"));
    EXPECT_FALSE(start.Has("DrawStr 26 1 \"10\" 4"));

    // RIGHT walks past the first coin (x 120, on the ground): the score shows 10 and the view
    // scrolled, so the first bush (map x 64 to 79) has left the screen.
    const Shot right = Play("ENTER", Press(GetParam().right, 0.2, 1.8), 2.2);
    EXPECT_TRUE(right.Has("DrawStr 26 1 \"10\" 4")) << right.trace.substr(0, 2000);
    EXPECT_GT(start.Ink(64, 70, 79, 83), 50);
    EXPECT_EQ(right.Ink(0, 12, 40, 99) < start.Ink(0, 12, 40, 99), true) << "the view moved on";
}

TEST_P(GameRun, TheGameEndsAndTheNameGoesIntoTheTable) {
    const std::string presses = Press(GetParam().right, 0.3, 9) + Press(GetParam().up, 0.3, 9);
    const Shot s = Play("ENTER ENTER A N N ENTER", presses, 20);
    ASSERT_EQ(s.status, 5) << "the table waits for a key: "
                           << s.trace.substr(s.trace.size() > 3000 ? s.trace.size() - 3000 : 0);
    EXPECT_TRUE(s.Has("DrawStr 1 1 \"New record! Well done!\" 4"));
    EXPECT_TRUE(s.Has("DrawStr 2 16 \"ANN\" 1"));
    // The table shows the score the game showed last.
    const size_t last = s.trace.rfind("DrawStr 26 1 \"");
    ASSERT_NE(last, std::string::npos);
    const std::string score = s.trace.substr(last + 14, s.trace.find('"', last + 14) - last - 14);
    EXPECT_GE(std::stoi(score), 10);
    EXPECT_TRUE(s.Has("DrawStr 100 16 \"" + score + "\" 1")) << score;
    EXPECT_TRUE(s.Has("DrawStr 35 2 \"BEST COIN RUNNERS\" 4"));
    EXPECT_GT(s.Ink(0, 0, 100, 30), 50) << "the table is on the screen";
}

// Keys typed during the game wait in the key buffer; an ENTER pressed on the name prompt before
// any letter must not enter an empty name. Neither may skip the end screens.
TEST_P(GameRun, LeftoverKeysAndAnEarlyEnterCannotSkipTheEndScreensOrGiveAnEmptyName) {
    const std::string presses = Press(GetParam().right, 0.3, 9) + Press(GetParam().up, 0.3, 9);
    for (const char* keys :
         {"ENTER RIGHT UP RIGHT ENTER A N N ENTER", "ENTER ENTER ENTER ESC A N N ENTER"}) {
        SCOPED_TRACE(keys);
        const Shot s = Play(keys, presses, 20);
        ASSERT_EQ(s.status, 5) << "the table waits for a key: "
                               << s.trace.substr(s.trace.size() > 3000 ? s.trace.size() - 3000 : 0);
        EXPECT_TRUE(s.Has("DrawStr 2 16 \"ANN\" 1"));
        EXPECT_FALSE(s.Has("DrawStr 2 16 \"\" 1")) << "an empty name went into the table";
        // The message is black: written in both planes after both were cleared.
        EXPECT_GE(Shot::Count(s.trace, "DrawStr 1 1 \"New record! Well done!\" 4"), 2);
    }
}

INSTANTIATE_TEST_SUITE_P(BothModels, GameRun, ::testing::ValuesIn(kModels), [](const auto& model) {
    return std::string(model.param.option == std::string("89") ? "Ti89" : "Ti92Plus");
});

}  // namespace
}  // namespace qor
