// Writes the sample project into FOLDER/demo (the repository keeps it in examples/demo).
#include <cstdio>

#include "DemoProject.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qor_make_demo FOLDER\n");
        return 2;
    }
    const qor::Status status = qor::WriteDemoProject(argv[1]);
    if (!status) {
        std::fprintf(stderr, "qor_make_demo: %s\n", status.Message().c_str());
        return 1;
    }
    return 0;
}
