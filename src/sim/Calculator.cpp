// Calculator: keeps the loaded files so that a reset can rebuild the machine from them.
#include "sim/Calculator.h"

#include "core/calc/VariableFile.h"
#include "sim/Machine.h"

namespace qor::sim {

Calculator::Calculator(Model model) : model_(model) {}
Calculator::~Calculator() = default;

// Each rebuild makes a new Machine, so data files, program, own code and breakpoints are all
// applied again from what Calculator kept. Machine gets a pointer to trace_, so a later SetTrace
// still reaches it.
Status Calculator::Rebuild() {
    machine_ = std::make_unique<Machine>(model_, &trace_);
    if (Status s = machine_->Init(); !s) {
        machine_.reset();
        return s;
    }
    // Data files are installed in the order they were added, before the program starts.
    for (const auto& file : dataFiles_) {
        auto variable = ReadVariableFile(file);
        if (!variable) return Error{variable.Message()};
        if (auto installed = machine_->InstallVariable(*variable); !installed)
            return Error{installed.Message()};
    }
    if (!program_.empty()) {
        auto program = ReadVariableFile(program_);
        if (!program) return Error{program.Message()};
        if (Status s = machine_->StartProgram(*program); !s) return s;
        // Own code and breakpoints are reapplied only when a program is loaded.
        if (ownCodeEnd_ != 0) machine_->SetOwnCode(ownCodeEnd_);
        if (!breakpoints_.empty()) machine_->SetBreakpoints(breakpoints_);
    }
    return Status::Success();
}

// The type is checked before program_ changes, so a file that is not ASM leaves the current
// machine as it was. If the rebuild fails, both the program and the machine are dropped.
Status Calculator::LoadProgram(const std::vector<uint8_t>& file) {
    auto program = ReadVariableFile(file);
    if (!program) return Error{program.Message()};
    if (program->type != kTypeAsm)
        return Error{"not an assembly program (variable type is not ASM)"};
    program_ = file;
    if (Status s = Rebuild(); !s) {
        program_.clear();
        machine_.reset();
        return s;
    }
    return Status::Success();
}

// A file that reads cleanly is still rolled back if the rebuild fails. The second Rebuild, made
// without that file, restores the earlier machine, and its result is ignored.
Status Calculator::AddDataFile(const std::vector<uint8_t>& file) {
    auto variable = ReadVariableFile(file);
    if (!variable) return Error{variable.Message()};
    dataFiles_.push_back(file);
    if (Status s = Rebuild(); !s) {
        dataFiles_.pop_back();
        Rebuild();
        return s;
    }
    return Status::Success();
}

void Calculator::Reset() {
    // A failed rebuild leaves no machine, so the accessors return Empty, zeros or defaults.
    if (!Rebuild()) machine_.reset();
}

RunState Calculator::Run(uint32_t milliseconds) {
    if (!machine_) return RunState::Empty;
    // The cast comes before the multiply, so a large millisecond count cannot overflow 32 bits.
    return machine_->Run(static_cast<uint64_t>(milliseconds) * kCyclesPerMs);
}

RunState Calculator::State() const { return machine_ ? machine_->State() : RunState::Empty; }

const Fault& Calculator::LastFault() const {
    // A static Fault stands in when there is no machine, so a reference can still be returned.
    static const Fault none;
    return machine_ ? machine_->LastFault() : none;
}

uint32_t Calculator::ProgramStart() const { return machine_ ? machine_->ProgramBase() : 0; }

void Calculator::KeyDown(KeyPosition key) {
    if (machine_) machine_->KeyDown(key);
}
void Calculator::KeyUp(KeyPosition key) {
    if (machine_) machine_->KeyUp(key);
}
void Calculator::QueueKey(uint16_t code, const std::vector<KeyPosition>& held) {
    if (machine_) machine_->QueueKey(code, held);
}
void Calculator::Schedule(const std::vector<InputEvent>& events) {
    if (machine_)
        for (const InputEvent& e : events) machine_->Schedule(e);
}
uint32_t Calculator::Press(std::string_view name) { return machine_ ? machine_->Press(name) : 0; }
void Calculator::Release(uint32_t press) {
    if (machine_) machine_->Release(press);
}
void Calculator::Repeat(std::string_view name) {
    if (machine_) machine_->Repeat(name);
}
std::vector<InputEvent> Calculator::InputTaken() const {
    return machine_ ? machine_->InputTaken() : std::vector<InputEvent>{};
}
size_t Calculator::QueuedKeys() const { return machine_ ? machine_->QueuedKeys() : 0; }

std::vector<uint8_t> Calculator::Picture(int blend) const {
    // With no machine, every pixel of the picture is 255.
    if (!machine_)
        return std::vector<uint8_t>(static_cast<size_t>(ScreenWidth() * ScreenHeight()), 255);
    return machine_->Picture(ScreenWidth(), ScreenHeight(), blend);
}

void Calculator::Settle() {
    if (machine_) machine_->Settle();
}

void Calculator::SetTrace(std::function<void(const std::string&)> trace) {
    trace_ = std::move(trace);
}

double Calculator::SimulatedSeconds() const {
    // Cycles divided by the clock rate in hertz give seconds.
    return machine_ ? static_cast<double>(machine_->Now()) / static_cast<double>(kClockHz) : 0.0;
}

uint64_t Calculator::InstructionCount() const { return machine_ ? machine_->Instructions() : 0; }

uint64_t Calculator::Cycles() const { return machine_ ? machine_->Now() : 0; }

CpuLoad Calculator::Load() const { return machine_ ? machine_->Load() : CpuLoad{}; }

void Calculator::StartProfile(uint32_t ownCodeEnd) {
    if (machine_) machine_->StartProfile(ownCodeEnd);
}

Profile Calculator::TakeProfile() const { return machine_ ? machine_->TakeProfile() : Profile{}; }

// Kept so that Rebuild can apply it to each new machine.
void Calculator::SetOwnCode(uint32_t ownCodeEnd) {
    ownCodeEnd_ = ownCodeEnd;
    if (machine_) machine_->SetOwnCode(ownCodeEnd);
}

std::optional<uint32_t> Calculator::LastOwnInstruction() const {
    return machine_ ? machine_->LastOwnInstruction() : std::nullopt;
}

std::vector<uint32_t> Calculator::CallSites() const {
    return machine_ ? machine_->CallSites() : std::vector<uint32_t>{};
}

// The watch goes only to the current machine; Rebuild does not apply it again.
void Calculator::WatchAddress(uint32_t programOffset) {
    if (machine_) machine_->WatchAddress(programOffset);
}

uint64_t Calculator::WatchHits() const { return machine_ ? machine_->WatchHits() : 0; }

// The offsets are always stored, but they reach the machine only while a program is loaded.
void Calculator::SetBreakpoints(const std::vector<uint32_t>& programOffsets) {
    breakpoints_ = programOffsets;
    if (machine_ && !program_.empty()) machine_->SetBreakpoints(breakpoints_);
}

bool Calculator::AtBreakpoint() const { return machine_ && machine_->AtBreakpoint(); }
uint32_t Calculator::ProgramCounter() const { return machine_ ? machine_->ProgramCounter() : 0; }
uint32_t Calculator::StackPointer() const { return machine_ ? machine_->StackPointer() : 0; }
// Reads go through the Bus, so RAM mirrors and ROM apply and unmapped space reads 0xFF; with no
// machine the result is 0.
uint8_t Calculator::ReadByte(uint32_t address) const {
    return machine_ ? machine_->Memory().Read8(address) : 0;
}
uint16_t Calculator::ReadWord(uint32_t address) const {
    return machine_ ? machine_->Memory().Read16(address) : 0;
}
uint32_t Calculator::ReadLong(uint32_t address) const {
    return machine_ ? machine_->Memory().Read32(address) : 0;
}

}  // namespace qor::sim
