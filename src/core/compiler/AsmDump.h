// A comparison mode: with QOR_DUMP_ASM naming a folder, every compile also writes its assembly
// text and messages there, so a change meant to keep the output can be checked byte for byte.
#pragma once

#include <memory>
#include <string>

#include "core/project/Project.h"
#include "core/project/UserInterface.h"

namespace qor::compiler {

struct CompileResult;

// Records the messages of one compile on their way to the real output, when the mode is on.
class AsmDump {
public:
    AsmDump(const qor::Project& project, BuildOutput& output, bool trackLines);
    ~AsmDump();
    AsmDump(const AsmDump&) = delete;
    AsmDump& operator=(const AsmDump&) = delete;
    // The output the compiler should write to: the recorder when dumping, else output itself.
    BuildOutput& Output();
    // Writes the result and the recorded messages under a name derived from the project.
    void Write(const CompileResult& result);

private:
    class Recorder;
    std::string folder_;
    unsigned long long key_ = 0;
    std::unique_ptr<Recorder> recorder_;
    BuildOutput& output_;
};

}  // namespace qor::compiler
