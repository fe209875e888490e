// Writes the example game into FOLDER/game (the repository keeps it in examples/game).
#include <cstdio>

#include "GameProject.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qor_make_game FOLDER\n");
        return 2;
    }
    const qor::Status status = qor::WriteGameProject(argv[1]);
    if (!status) {
        std::fprintf(stderr, "qor_make_game: %s\n", status.Message().c_str());
        return 1;
    }
    return 0;
}
