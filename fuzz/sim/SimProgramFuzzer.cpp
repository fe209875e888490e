// Random bytes as a program (and as a file): the simulator must end in a state, never crash
// or hang the host.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/calc/VariableFile.h"
#include "sim/Calculator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    (void)qor::ReadVariableFile(bytes);
    if (size < 2 || size > 4000) return 0;
    const bool ti89 = (data[0] & 1) == 0;
    const std::vector<uint8_t> code(data + 1, data + size);
    qor::sim::Calculator calc(ti89 ? qor::sim::Model::Ti89 : qor::sim::Model::Ti92Plus);
    const std::string written =
        qor::WriteVariableFile(ti89 ? qor::CalcModel::Ti89 : qor::CalcModel::Ti92Plus, {"fuzz"},
                               qor::AsmContents(std::string(code.begin(), code.end())));
    const std::vector<uint8_t> file(written.begin(), written.end());
    if (!calc.LoadProgram(file)) return 0;
    calc.QueueKey(13, {});
    calc.SetTrace([](const std::string&) {});
    calc.Run(150);
    (void)calc.Picture();
    return 0;
}
