// A link without hardware for tests: scripted cables, a scripted calculator, and scripted
// answers to each send (succeed, refuse, time out, run out of memory, or hang until cancelled).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/calc/VariableFile.h"
#include "link/Link.h"
#include "link/SendFiles.h"

namespace qor::link {

// A small program file (code: rts) for model, as the build writes it.
inline SendFile ProgramFile(CalcModel model, const std::string& name) {
    VariableFileSpec spec;
    spec.name = name;
    return {name + std::string(FileExtension(model)),
            WriteVariableFile(model, spec, AsmContents(std::string("\x4E\x75", 2)))};
}

// A small map data file for model.
inline SendFile MapDataFile(CalcModel model, const std::string& name) {
    VariableFileSpec spec;
    spec.name = name;
    spec.type = kTypeUser;
    return {name + std::string(FileExtension(model)),
            WriteVariableFile(model, spec, std::string("\x00\x01\x02\x03\x00MAP\x00\xF8", 10))};
}

class FakeLink : public Link {
public:
    // What the fake does when asked to send a variable.
    enum class Answer { Succeed, TimeOut, OutOfMemory, Refuse, Hang };

    explicit FakeLink(std::vector<Cable> found = {}) : cables(std::move(found)) {}

    std::vector<Cable> cables;  // what ProbeCables finds
    LinkResult openResult;      // Open's answer
    LinkResult identifyResult;  // Identify's answer
    Connected calculator{CalcModel::Ti89, "TI-89"};
    bool hangOnIdentify = false;            // Identify waits until cancelled
    std::map<std::string, Answer> answers;  // by variable name; Succeed when absent

    // What happened, for the checks.
    int probes = 0;
    std::vector<Cable> opened;
    std::vector<int> timeouts;
    bool closed = false;
    struct Arrived {
        std::string name, folder;
        uint8_t type;
        std::vector<uint8_t> image;
    };
    std::vector<Arrived> arrived;
    std::vector<std::pair<long, long>> progress;

    std::vector<Cable> ProbeCables() override {
        ++probes;
        return cables;
    }
    LinkResult Open(const Cable& cable, int timeoutTenths) override {
        opened.push_back(cable);
        timeouts.push_back(timeoutTenths);
        return openResult;
    }
    LinkResult Identify(Connected& out) override {
        if (hangOnIdentify) return WaitForCancel();
        if (identifyResult.Ok()) out = calculator;
        return identifyResult;
    }
    LinkResult Send(const CalcVariable& v, const std::string& folder,
                    const LinkProgress& report) override {
        const auto it = answers.find(v.name);
        const Answer answer = it == answers.end() ? Answer::Succeed : it->second;
        const long size = static_cast<long>(v.image.size());
        report(size / 2, size);
        progress.emplace_back(size / 2, size);
        switch (answer) {
            case Answer::Succeed:
                break;
            case Answer::TimeOut:
                return {LinkFailure::NoAnswer, "timeout occurred"};
            case Answer::OutOfMemory:
                return {LinkFailure::OutOfMemory, "out of memory"};
            case Answer::Refuse:
                return {LinkFailure::Refused, "variable is locked"};
            case Answer::Hang:
                return WaitForCancel();
        }
        report(size, size);
        progress.emplace_back(size, size);
        arrived.push_back({v.name, folder, v.type, v.image});
        return {};
    }
    void Cancel() override {
        std::lock_guard lock(mutex_);
        cancelled_ = true;
        wake_.notify_all();
    }
    void Close() override { closed = true; }

private:
    // Blocks as a stuck cable would; only Cancel (or a minute, so a broken test ends) frees it.
    LinkResult WaitForCancel() {
        std::unique_lock lock(mutex_);
        wake_.wait_for(lock, std::chrono::minutes(1), [this] { return cancelled_; });
        return {LinkFailure::Aborted, "transfer aborted"};
    }
    std::mutex mutex_;
    std::condition_variable wake_;
    bool cancelled_ = false;
};

}  // namespace qor::link

namespace qor::link {

// Forwards to a FakeLink the test keeps, so every link a dialog makes is that one.
class SharedFakeLink : public Link {
public:
    explicit SharedFakeLink(FakeLink& fake) : fake_(fake) {}
    std::vector<Cable> ProbeCables() override { return fake_.ProbeCables(); }
    LinkResult Open(const Cable& c, int t) override { return fake_.Open(c, t); }
    LinkResult Identify(Connected& out) override { return fake_.Identify(out); }
    LinkResult Send(const CalcVariable& v, const std::string& folder,
                    const LinkProgress& p) override {
        return fake_.Send(v, folder, p);
    }
    void Cancel() override { fake_.Cancel(); }
    void Close() override { fake_.Close(); }

private:
    FakeLink& fake_;
};

}  // namespace qor::link
