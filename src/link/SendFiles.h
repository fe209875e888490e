// Sending a built game to the calculator on the cable: picks the program file for the model that
// answers and the map data files beside it, puts them in folder main, reports progress, and ends
// every failure with a message of its own. A watchdog cancels a transfer that stops moving.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "link/Link.h"

namespace qor::link {

// One calculator file (.89z or .9xz, program or map data), as built or read from disk.
struct SendFile {
    std::string name;   // file name, for messages
    std::string bytes;  // the whole file
};

struct SendRequest {
    std::vector<SendFile> files;  // for either model or both; only the connected model's go
    std::string cable;            // a kCableKinds name; empty: the first cable the probe finds
    int port = 0;                 // 1 to 4; 0: where the probe found the cable, else 1
    int timeoutTenths = 20;       // each exchange with the cable
    // The whole send gives up after this many seconds; 0: a limit from the bytes to send.
    int deadlineSeconds = 0;
};

enum class SendOutcome { Sent, NoCalculator, Failed };

struct SendReport {
    SendOutcome outcome = SendOutcome::Failed;
    std::string message;            // what happened, for the user
    Cable cable;                    // the cable used, when one was opened
    std::string calculator;         // the calculator's name, when one answered
    std::vector<std::string> sent;  // files that arrived, in order

    bool Ok() const { return outcome == SendOutcome::Sent; }
    // qor send's exit status: 0 all arrived, 6 no cable or no calculator answered, 1 other.
    int ExitCode() const;
};

// What the sender tells while it works; either member may be empty.
struct SendObserver {
    std::function<void(const std::string& text)> step;
    // file index (0-based) of count, bytes done of total in that file.
    std::function<void(int index, int count, long done, long total)> progress;
};

// The folder the files go to on the calculator.
inline constexpr const char* kSendFolder = "main";

// Messages of the sender (the rest name a file or a cable).
inline constexpr const char* kNoCableMessage =
    "No link cable was found. Connect the calculator with a USB SilverLink cable (or the "
    "TI-89 Titanium's own USB cable) and try again.";
inline constexpr const char* kNothingToSendMessage = "There is nothing to send.";

// "Unknown link cable 'NAME'. The cables are: ..." for a name kCableKinds does not hold.
std::string UnknownCableMessage(std::string_view name);

// The limit of a whole send of totalBytes when the request sets none.
int DefaultDeadlineSeconds(long totalBytes);

// Runs the whole send on link; blocks until it has ended one way or another.
SendReport SendToCalculator(Link& link, const SendRequest& request,
                            const SendObserver& observer = {});

}  // namespace qor::link
