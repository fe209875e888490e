// The sender: which files go, in which order, and what each failure of the link means.
#include "link/SendFiles.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace qor::link {

// Returns a pointer into the static kCableKinds array. Callers compare these pointers to tell
// whether two names are the same kind.
const CableKind* FindCableKind(std::string_view name) {
    for (const CableKind& kind : kCableKinds) {
        if (kind.name.size() != name.size()) continue;
        if (std::equal(name.begin(), name.end(), kind.name.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            }))
            return &kind;
    }
    return nullptr;
}

// The cable names from kCableKinds, each after one space.
std::string UnknownCableMessage(std::string_view name) {
    std::string text = "Unknown link cable '" + std::string(name) + "'. The cables are:";
    for (const CableKind& kind : kCableKinds) text += " " + std::string(kind.name);
    return text + ".";
}

std::string Cable::Label() const { return name + " on port " + std::to_string(port); }

// The final return 1 covers a value outside the listed enumerators.
int SendReport::ExitCode() const {
    switch (outcome) {
        case SendOutcome::Sent:
            return 0;
        case SendOutcome::NoCalculator:
            return 6;
        case SendOutcome::Failed:
            return 1;
    }
    return 1;
}

// For example, 10000 bytes gives 20 + 40 = 60 seconds, and an empty send gives 20.
int DefaultDeadlineSeconds(long totalBytes) {
    // The slowest cables move a few hundred bytes a second; probing and opening take seconds.
    return 20 + static_cast<int>(totalBytes / 250);
}

namespace {

// A file checked and ready: the variable inside it and its file name.
struct Outgoing {
    std::string fileName;
    CalcVariable variable;
};

// Cancels the link when the deadline passes, unless stopped first.
class Watchdog {
public:
    // The thread waits up to seconds. wait_for with a predicate returns false only if time runs
    // out with stopped_ still false, and only then does it mark fired_ and cancel the link.
    Watchdog(Link& link, int seconds)
        : thread_([this, &link, seconds] {
              std::unique_lock lock(mutex_);
              if (!wake_.wait_for(lock, std::chrono::seconds(seconds),
                                  [this] { return stopped_; })) {
                  fired_ = true;
                  link.Cancel();
              }
          }) {}
    // Setting stopped_ and waking the thread ends the wait early, and join guarantees Cancel
    // cannot run after the Watchdog is gone.
    ~Watchdog() {
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    // Read under the lock, because the watchdog thread writes fired_.
    bool Fired() {
        std::lock_guard lock(mutex_);
        return fired_;
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopped_ = false;
    bool fired_ = false;
    std::thread thread_;  // last: starts after the members it uses
};

SendReport Failure(SendOutcome outcome, std::string message) {
    SendReport report;
    report.outcome = outcome;
    report.message = std::move(message);
    return report;
}

// Reads every file; the first one that is not a calculator variable ends the send.
bool ReadFiles(const std::vector<SendFile>& files, std::vector<Outgoing>& out, std::string& error) {
    // The string's bytes are copied into a vector for ReadVariableFile. The error names the file
    // that failed. Entries already appended to out are discarded by the caller.
    for (const SendFile& file : files) {
        const std::vector<uint8_t> bytes(file.bytes.begin(), file.bytes.end());
        auto read = ReadVariableFile(bytes);
        if (!read) {
            error = file.name + ": " + read.Message();
            return false;
        }
        out.push_back({file.name, std::move(*read)});
    }
    return true;
}

// The files for model: programs first, then their data, each group in the given order.
std::vector<const Outgoing*> FilesFor(const std::vector<Outgoing>& all, CalcModel model) {
    // Two passes over all: the first keeps the kTypeAsm variables and the second keeps the rest,
    // both limited to files whose signature's model is model. The pointers point into all, which
    // must outlive the result.
    std::vector<const Outgoing*> picked;
    for (bool programs : {true, false})
        for (const Outgoing& o : all)
            if (ModelOf(o.variable.signature) == model && (o.variable.type == kTypeAsm) == programs)
                picked.push_back(&o);
    return picked;
}

std::string NothingForModel(const Connected& calc) {
    const std::string ext(FileExtension(calc.model));
    return "Nothing to send to the " + calc.name + ": it runs " + ext +
           " programs and none was given. Build the project for the " +
           (calc.model == CalcModel::Ti89 ? "TI-89" : "TI-92 Plus / Voyage 200") +
           " (Project properties) and send again.";
}

std::string PermissionMessage(const Cable& cable) {
    return "Permission to open the " + cable.Label() + " was refused. The package " +
           std::string(kUdevRulePackage) + " installs the udev rule " + std::string(kUdevRulePath) +
           ", which lets the user at the machine use calculator cables: check that it is "
           "there, then unplug the cable and plug it in again.";
}

std::string NoAnswerMessage(const Cable& cable) {
    return "No calculator answered on the " + cable.Label() +
           ". Check that the calculator is switched on and shows the home screen, and that "
           "the cable is plugged in firmly at both ends.";
}

// The report for a failed step of the link; file is the file being sent, if any.
SendReport LinkFailed(const LinkResult& r, const Cable& cable, const Outgoing* file,
                      bool deadlinePassed, int deadlineSeconds) {
    const std::string what = file ? file->fileName : std::string();
    // Checked before the failure kind: a watchdog Cancel comes back as Aborted but is reported as
    // the calculator going silent, with outcome NoCalculator.
    if (deadlinePassed)
        return Failure(SendOutcome::NoCalculator,
                       "The calculator stopped answering on the " + cable.Label() +
                           "; the transfer was given up after " + std::to_string(deadlineSeconds) +
                           " seconds.");
    switch (r.failure) {
        case LinkFailure::NoCable:
            return Failure(SendOutcome::NoCalculator, kNoCableMessage);
        case LinkFailure::NoAnswer:
            return Failure(SendOutcome::NoCalculator, NoAnswerMessage(cable));
        case LinkFailure::Permission:
            return Failure(SendOutcome::Failed, PermissionMessage(cable));
        case LinkFailure::OutOfMemory:
            return Failure(SendOutcome::Failed,
                           "The calculator does not have enough free memory for " + what + " (" +
                               std::to_string(file ? file->variable.image.size() : 0) +
                               " bytes). Delete or archive variables on the calculator and "
                               "send again.");
        case LinkFailure::Refused:
            return Failure(SendOutcome::Failed,
                           "The calculator refused " + what + ": " + r.message);
        case LinkFailure::Aborted:
            return Failure(SendOutcome::Failed,
                           what.empty() ? "The transfer was aborted."
                                        : "The transfer was aborted: " + what + " did not arrive.");
        case LinkFailure::NotSupported:
            return Failure(SendOutcome::Failed, r.message);
        // None and Other fall through to a generic message that names the file if one was being
        // sent, else the cable.
        case LinkFailure::None:
        case LinkFailure::Other:
            break;
    }
    if (!what.empty())
        return Failure(SendOutcome::Failed, "Sending " + what + " failed: " + r.message);
    return Failure(SendOutcome::Failed, "The " + cable.Label() + " failed: " + r.message);
}

// The cable to open: the one asked for, else the first the probe found.
bool ChooseCable(Link& link, const SendRequest& request, Cable& chosen) {
    // A named cable with a port is used without probing. Otherwise the first probed cable that
    // matches the name, if any, and the port, if nonzero, is chosen. With no name and no match
    // there is no cable. For example, "graylink" with port 0 and an empty probe gives GrayLink on
    // port 1.
    const CableKind* asked = request.cable.empty() ? nullptr : FindCableKind(request.cable);
    if (asked && request.port != 0) {
        chosen = {std::string(asked->name), request.port};
        return true;
    }
    for (const Cable& c : link.ProbeCables()) {
        if ((!asked || FindCableKind(c.name) == asked) &&
            (request.port == 0 || c.port == request.port)) {
            chosen = c;
            return true;
        }
    }
    if (!asked) return false;
    // A serial cable may not show in a probe; the one named is tried on its port anyway.
    chosen = {std::string(asked->name), request.port != 0 ? request.port : 1};
    return true;
}

// Counts every file given, including those for the other model, so the deadline can be longer than
// the bytes actually sent need.
long TotalBytes(const std::vector<SendFile>& files) {
    long total = 0;
    for (const SendFile& f : files) total += static_cast<long>(f.bytes.size());
    return total;
}

// Closes the link however the send ends.
struct CloseOnExit {
    // Created only after Open succeeds, so a failed Open never leads to Close.
    Link& link;
    ~CloseOnExit() { link.Close(); }
};

}  // namespace

SendReport SendToCalculator(Link& link, const SendRequest& request, const SendObserver& observer) {
    auto step = [&](const std::string& text) {
        if (observer.step) observer.step(text);
    };
    // Request checks come before the watchdog starts, so bad input fails without touching the
    // link.
    if (request.files.empty()) return Failure(SendOutcome::Failed, kNothingToSendMessage);
    std::vector<Outgoing> all;
    std::string error;
    if (!ReadFiles(request.files, all, error)) return Failure(SendOutcome::Failed, error);
    if (!request.cable.empty() && !FindCableKind(request.cable))
        return Failure(SendOutcome::Failed, UnknownCableMessage(request.cable));
    if (request.port < 0 || request.port > kMaxPort)
        return Failure(SendOutcome::Failed,
                       "The port must be a number from 1 to " + std::to_string(kMaxPort) + ".");

    const int deadline = request.deadlineSeconds > 0
                             ? request.deadlineSeconds
                             : DefaultDeadlineSeconds(TotalBytes(request.files));
    // Started before probing, so probing, opening and identifying all count toward the deadline.
    // It is declared before closer, so on return the link closes first and then the watchdog
    // stops.
    Watchdog watchdog(link, deadline);
    step("Looking for link cables...");
    Cable cable;
    if (!ChooseCable(link, request, cable))
        return Failure(SendOutcome::NoCalculator, kNoCableMessage);
    step("Opening the " + cable.Label() + "...");
    if (LinkResult r = link.Open(cable, request.timeoutTenths); !r.Ok()) {
        SendReport report = LinkFailed(r, cable, nullptr, watchdog.Fired(), deadline);
        report.cable = cable;
        return report;
    }
    CloseOnExit closer{link};
    Connected calc;
    if (LinkResult r = link.Identify(calc); !r.Ok()) {
        SendReport report = LinkFailed(r, cable, nullptr, watchdog.Fired(), deadline);
        report.cable = cable;
        return report;
    }
    const std::vector<const Outgoing*> files = FilesFor(all, calc.model);
    SendReport report;
    report.cable = cable;
    report.calculator = calc.name;
    // Outcome stays Failed, the report's default, so the exit code is 1 and cable and calculator
    // are still reported.
    if (files.empty()) {
        report.message = NothingForModel(calc);
        return report;
    }
    const int count = static_cast<int>(files.size());
    for (int i = 0; i < count; ++i) {
        const Outgoing& file = *files[i];
        step("Sending " + file.fileName + " to the " + calc.name + "...");
        // The index i is captured by reference and is valid because Send finishes within this
        // iteration.
        const LinkProgress progress = [&](long done, long total) {
            if (observer.progress) observer.progress(i, count, done, total);
        };
        if (LinkResult r = link.Send(file.variable, kSendFolder, progress); !r.Ok()) {
            SendReport failed = LinkFailed(r, cable, &file, watchdog.Fired(), deadline);
            failed.cable = cable;
            failed.calculator = calc.name;
            // The failure report keeps the files that arrived before this one.
            failed.sent = std::move(report.sent);
            return failed;
        }
        report.sent.push_back(file.fileName);
    }
    report.outcome = SendOutcome::Sent;
    std::string names;
    // Names are joined with ", ", for example "game.89z, map1.89y".
    for (const std::string& n : report.sent) names += (names.empty() ? "" : ", ") + n;
    report.message =
        names + " arrived in folder " + std::string(kSendFolder) + " of the " + calc.name + ".";
    return report;
}

}  // namespace qor::link
