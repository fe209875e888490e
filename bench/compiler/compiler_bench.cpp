// Compiles a generated project of about 20,000 lines (many routines with locals, arrays, strings,
// loops, conditions and calls, plus one very long routine) and prints lines per second.
// Usage: compiler_bench [lines] [repeats]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/compiler/Compiler.h"
#include "core/project/Project.h"

namespace {

class NullOutput : public qor::BuildOutput {
public:
    int errors = 0;
    void Clear() override {}
    void Ekle(const std::string& text, int kind, const qor::SourceRef&) override {
        if (kind <= 1) {
            ++errors;
            if (errors < 5) std::fprintf(stderr, "%s\n", text.c_str());
        }
    }
    void Status(int, const std::string&) override {}
};

// One routine of 25 lines.
void AddRoutine(std::string& s, int k) {
    const std::string n = std::to_string(k);
    s += "Function Work" + n + "(a as Integer, t as String) as Integer\r\n";
    s += "Local i as Integer\r\nLocal sum as Integer\r\nLocal buf as String\r\nLocal tab[8] as "
         "Integer\r\n";
    s += "sum = 0\r\n";
    s += "For i = 0 To 7\r\n  tab[i] = i * a + 3\r\n  sum = sum + tab[i] * 2\r\nNext\r\n";
    s += "If sum > 100 And a <> 3 Or t = \"stop\" Then\r\n  buf = t & \" \" & sum\r\n";
    s += "ElseIf sum < 0 Then\r\n  buf = \"neg\"\r\nElse\r\n  buf = \"x\" & a\r\nEndIf\r\n";
    s += "Do While i > 0\r\n  i = i - 1\r\nLoop\r\n";
    s += "total = total + Work" + std::to_string(k > 0 ? k - 1 : 0) + "(i, buf) * 0 + 1\r\n";
    s += "Return a + i * 2 - 1\r\n";
}

}  // namespace

int main(int argc, char** argv) {
    const int target = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int repeats = argc > 2 ? std::atoi(argv[2]) : 5;

    auto project = std::make_unique<qor::Project>();
    // Module 1: the main procedure with one long body; module 2: many routines.
    std::string mainText =
        "Public total as Integer\r\nProcedure MAIN\r\nLocal n as Integer\r\nLocal s as String\r\n";
    std::string routines;
    int lines = 4;
    int k = 0;
    while (lines < target / 2) {
        AddRoutine(routines, k++);
        lines += 25;
    }
    while (lines < target) {
        mainText +=
            "n = n + Work0(n, s) * 2 - 1\r\ns = \"v\" & n & s\r\nIf n > 10 Then\r\n  n = "
            "0\r\nEndIf\r\n";
        lines += 5;
    }
    int f = project->FreeEntry();
    project->File(f).Name = "Main";
    project->File(f).Kind = qor::FileKind::Module;
    project->File(f).Text = mainText;
    f = project->FreeEntry();
    project->File(f).Name = "Routines";
    project->File(f).Kind = qor::FileKind::Module;
    project->File(f).Text = routines;

    double best = 1e30;
    std::size_t textSize = 0;
    for (int r = 0; r < repeats; ++r) {
        NullOutput out;
        const auto t0 = std::chrono::steady_clock::now();
        const qor::compiler::CompileResult result = qor::compiler::CompileProject(*project, out);
        const auto t1 = std::chrono::steady_clock::now();
        if (result.Failed) {
            std::fprintf(stderr,
                         "compiler_bench: the generated project failed to compile (%d errors)\n",
                         out.errors);
            return 1;
        }
        textSize = result.Text.size();
        best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
    }
    std::printf("compiled %d lines (%d routines) into %zu bytes of assembly text\n", lines, k,
                textSize);
    std::printf("best of %d: %.3f s, %.0f lines per second\n", repeats, best, lines / best);
    return 0;
}
