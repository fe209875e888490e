// Times Assembly::Run on a large generated program in the compiler's layout, and GNU as on the
// same program in its own syntax. Prints lines per second and the ratio; never fails.
//   assembler_bench [LINES]   (default 240000)
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/assembler/Assembler.h"

namespace {

// One block of a typical routine; labels are local so every displacement fits in 16 bits.
struct Generated {
    std::string ours;
    std::string gnu;
    long lines = 0;
};

void Both(Generated& g, const std::string& ours, const std::string& gnu) {
    g.ours += ours;
    g.ours += "\r\n";
    g.gnu += gnu;
    g.gnu += '\n';
    ++g.lines;
}

Generated Generate(long wanted) {
    Generated g;
    Both(g, "\tinclude \"os.h\"", "");
    Both(g, "_main:", "_main:");
    for (long b = 0; g.lines < wanted; ++b) {
        const std::string n = std::to_string(b);
        Both(g, "L" + n + ":", "L" + n + ":");
        Both(g, "\tlink\ta6,#-20", "\tlink a6,#-20");
        Both(g, "\tmove.w\t#" + std::to_string(b % 300) + ",-(a7)",
             "\tmove.w #" + std::to_string(b % 300) + ",-(a7)");
        Both(g, "\tmove.w\t-4(a6),d0", "\tmove.w -4(a6),d0");
        Both(g, "\tmove.w\t(a7)+,d1", "\tmove.w (a7)+,d1");
        Both(g, "\tadd.w\td1,d0", "\tadd.w d1,d0");
        Both(g, "\tmove.w\td0,-6(a6)", "\tmove.w d0,-6(a6)");
        Both(g, "\tcmp.w\t#240,d0", "\tcmp.w #240,d0");
        Both(g, "\tbge\tE" + n, "\tbge.w E" + n);
        Both(g, "\tmuls.w\t#10,d0", "\tmuls.w #10,d0");
        Both(g, "\tlea\tL" + n + "(pc),a0", "\tlea L" + n + "(pc),a0");
        Both(g, "\tmove.l\tL" + n + "(pc),d1", "\tmove.l L" + n + "(pc),d1");
        Both(g, "\tsub.l\t#100,a7", "\tlea -100(a7),a7");
        Both(g, "\tadd.l\t#100,a7", "\tlea 100(a7),a7");
        Both(g, "\tROM_CALL\tDrawStr", "\tmove.l (0xC8).w,a4\n\tmove.l 1700(a4),a4\n\tjsr (a4)");
        Both(g, "\ttst.w\td0", "\ttst.w d0");
        Both(g, "\tbne\tL" + n, "\tbne.w L" + n);
        Both(g, "E" + n + ":", "E" + n + ":");
        Both(g, "\tunlk\ta6", "\tunlk a6");
        Both(g, "\trts", "\trts");
    }
    return g;
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
    const long wanted = argc > 1 ? std::atol(argv[1]) : 240000;
    const Generated g = Generate(wanted);
    std::printf("program: %ld lines, %zu bytes of text\n", g.lines, g.ours.size());

    double best = 1e9;
    std::size_t codeBytes = 0;
    for (int run = 0; run < 3; ++run) {
        qor::Assembly a;
        const auto start = std::chrono::steady_clock::now();
        a.Run(g.ours);
        best = std::min(best, Seconds(start));
        codeBytes = a.code.size();
        if (!a.messages.empty())
            std::printf("  (%zu messages, first: %s)\n", a.messages.size(),
                        a.messages[0].text.c_str());
    }
    std::printf("ours:    %.3f s, %.0f lines/s, %zu bytes of code (best of 3)\n", best,
                g.lines / best, codeBytes);

    const auto dir =
        std::filesystem::temp_directory_path() / ("qor-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "in.s") << g.gnu;
    const std::string cmd = "m68k-linux-gnu-as -m68000 --register-prefix-optional " +
                            (dir / "in.s").string() + " -o " + (dir / "in.o").string() + " 2> " +
                            (dir / "err.txt").string();
    double gnuBest = 1e9;
    bool gnuOk = true;
    for (int run = 0; run < 3 && gnuOk; ++run) {
        const auto start = std::chrono::steady_clock::now();
        gnuOk = std::system(cmd.c_str()) == 0;
        gnuBest = std::min(gnuBest, Seconds(start));
    }
    if (gnuOk) {
        std::printf("GNU as:  %.3f s, %.0f lines/s (best of 3, whole process)\n", gnuBest,
                    g.lines / gnuBest);
        std::printf("ratio:   ours is %.2f x the speed of GNU as\n", gnuBest / best);
    } else {
        std::printf("GNU as:  not available or failed (see %s)\n", (dir / "err.txt").c_str());
    }
    std::filesystem::remove_all(dir);
    return 0;
}
