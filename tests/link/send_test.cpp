// The sender on a fake link: which files go where, what each failure of the link becomes, and
// that a stuck link is given up.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "FakeLink.h"
#include "core/calc/VariableFile.h"
#include "link/SendFiles.h"

namespace qor::link {
namespace {

// Map data first and both models, as a user might name them on the command line.
std::vector<SendFile> BothModels() {
    // The four files come in the order TI-89 map, TI-92 Plus program, TI-89 program, TI-92 Plus
    // map. The tests below expect only the connected model's two files to be sent, with the
    // program first, so a sender that kept the given order or mixed models would fail them.
    return {MapDataFile(CalcModel::Ti89, "level"), ProgramFile(CalcModel::Ti92Plus, "game"),
            ProgramFile(CalcModel::Ti89, "game"), MapDataFile(CalcModel::Ti92Plus, "level")};
}

// Only the files are set. Cable, port, timeout and deadline keep SendRequest's defaults, and tests
// that need them set them afterwards.
SendRequest Request(std::vector<SendFile> files) {
    SendRequest r;
    r.files = std::move(files);
    return r;
}

// This is the single cable the probe finds, and failure messages below name it as "the SilverLink
// on port 1".
const std::vector<Cable> kOneCable = {{"SilverLink", 1}};

// The model that Identify reports decides which pair goes: a TI-89 Titanium gets the .89z files, a
// Voyage 200 the .9xz files, and the other two of the four files are skipped.
TEST(Send, ConnectedModelGetsItsProgramThenItsDataInFolderMain) {
    struct Case {
        Connected calc;
        std::string program, data;
    } cases[] = {
        {{CalcModel::Ti89, "TI-89 Titanium"}, "game.89z", "level.89z"},
        {{CalcModel::Ti92Plus, "Voyage 200"}, "game.9xz", "level.9xz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.calc.name);
        FakeLink link(kOneCable);
        // Identify copies calculator into its result while identifyResult stays at its default, so
        // this sets the model and name the sender sees.
        link.calculator = c.calc;
        const SendReport report = SendToCalculator(link, Request(BothModels()));
        EXPECT_EQ(report.outcome, SendOutcome::Sent) << report.message;
        EXPECT_EQ(report.ExitCode(), 0);
        // The program comes before the data even though BothModels lists the map file first.
        EXPECT_EQ(report.sent, (std::vector<std::string>{c.program, c.data}));
        ASSERT_EQ(link.arrived.size(), 2u);
        EXPECT_EQ(link.arrived[0].name, "game");
        // The program keeps the asm type that ProgramFile gives it through AsmContents.
        EXPECT_EQ(link.arrived[0].type, kTypeAsm);
        EXPECT_EQ(link.arrived[1].name, "level");
        for (const auto& a : link.arrived) EXPECT_EQ(a.folder, "main");
        // For the first case this is "game.89z, level.89z arrived in folder main of the TI-89
        // Titanium.": the sent names joined with ", " and the name Identify reported.
        EXPECT_EQ(report.message, c.program + ", " + c.data + " arrived in folder main of the " +
                                      c.calc.name + ".");
        EXPECT_EQ(report.calculator, c.calc.name);
        // The link is closed after a successful send too, not only after a failure.
        EXPECT_TRUE(link.closed);
    }
}

// The image the fake received must equal the one ReadVariableFile takes from the same file bytes,
// so the variable goes without the file's wrapping and without changes.
TEST(Send, TheVariableGoesAsTheFileHoldsIt) {
    FakeLink link(kOneCable);
    const SendFile file = ProgramFile(CalcModel::Ti89, "game");
    ASSERT_TRUE(SendToCalculator(link, Request({file})).Ok());
    const auto read = ReadVariableFile(std::vector<uint8_t>(file.bytes.begin(), file.bytes.end()));
    ASSERT_TRUE(read.Ok());
    ASSERT_EQ(link.arrived.size(), 1u);
    EXPECT_EQ(link.arrived[0].image, read->image);
}

// On success FakeLink::Send reports twice per variable, at half size and at full size, so two sent
// files give four observer calls.
TEST(Send, ProgressGoesOutPerFile) {
    FakeLink link(kOneCable);
    std::vector<std::tuple<int, int, long, long>> seen;
    SendObserver observer;
    observer.progress = [&](int i, int n, long done, long total) {
        seen.emplace_back(i, n, done, total);
    };
    ASSERT_TRUE(SendToCalculator(link, Request(BothModels()), observer).Ok());
    // seen[1] is the full report of file 0, and seen[3] is the full report of file 1 of 2, where
    // done equals total. The count n is 2, the files actually sent, not the 4 given.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(std::get<0>(seen[1]), 0);
    EXPECT_EQ(std::get<0>(seen[3]), 1);
    EXPECT_EQ(std::get<1>(seen[3]), 2);
    EXPECT_EQ(std::get<2>(seen[3]), std::get<3>(seen[3]));
}

// Every way the link can fail, with the outcome, exit status and message it must give.
TEST(Send, EachFailureHasItsOutcomeAndMessage) {
    using A = FakeLink::Answer;
    // setup scripts the fake; message is looked for as a substring; sent lists what arrived before
    // the failure; opened says whether Open should be called once; files defaults to BothModels.
    struct Case {
        const char* what;
        std::function<void(FakeLink&)> setup;
        int exitCode;
        std::string message;  // a part of the message
        std::vector<std::string> sent;
        bool opened;
        std::vector<SendFile> files = BothModels();
    } cases[] = {
        {"no cable", [](FakeLink& l) { l.cables.clear(); }, 6, kNoCableMessage, {}, false},
        {"cable gone at open",
         [](FakeLink& l) {
             // The probe found a cable but Open says NoCable. This gives the same exit 6 and
             // message as finding none, yet Open was still called.
             l.openResult = {LinkFailure::NoCable, "no cable found"};
         },
         6,
         kNoCableMessage,
         {},
         true},
        {"permission",
         [](FakeLink& l) {
             // An Open refused for permission gives exit 1 and a message naming the cable, the
             // port and the udev rule package.
             l.openResult = {LinkFailure::Permission, "failed to open"};
         },
         1,
         "Permission to open the SilverLink on port 1 was refused. The package "
         "libticables2-8 installs the udev rule /lib/udev/rules.d/69-libticables2-8.rules",
         {},
         true},
        {"no calculator",
         [](FakeLink& l) {
             // An Identify timeout becomes exit 6 with "No calculator answered".
             l.identifyResult = {LinkFailure::NoAnswer, "timeout"};
         },
         6,
         "No calculator answered on the SilverLink on port 1.",
         {},
         true},
        {"other calculator",
         [](FakeLink& l) {
             // NotSupported passes Identify's own text through as the report message.
             l.identifyResult = {LinkFailure::NotSupported, "The calculator is a TI-84 Plus."};
         },
         1,
         "The calculator is a TI-84 Plus.",
         {},
         true},
        {"out of memory",
         [](FakeLink& l) { l.answers["game"] = A::OutOfMemory; },
         1,
         "The calculator does not have enough free memory for game.89z (7 bytes).",
         {},
         true},
        {"time out on the map",
         [](FakeLink& l) { l.answers["level"] = A::TimeOut; },
         6,
         "No calculator answered on the SilverLink on port 1.",
         {"game.89z"},
         true},
        {"refused",
         [](FakeLink& l) { l.answers["game"] = A::Refuse; },
         1,
         "The calculator refused game.89z: variable is locked",
         {},
         true},
        {"no program for the model",
         [](FakeLink&) {},
         1,
         "Nothing to send to the TI-89: it runs .89z programs and none was given.",
         {},
         true,
         {ProgramFile(CalcModel::Ti92Plus, "game")}},
    };
    // In the map timeout case game.89z has already arrived, so sent keeps it even though the
    // report fails. The last case connects a TI-89 but gives only a TI-92 Plus program.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeLink link(kOneCable);
        c.setup(link);
        const SendReport report = SendToCalculator(link, Request(c.files));
        EXPECT_FALSE(report.Ok());
        EXPECT_EQ(report.ExitCode(), c.exitCode);
        EXPECT_NE(report.message.find(c.message), std::string::npos) << report.message;
        EXPECT_EQ(report.sent, c.sent);
        // The "no cable" case stops after the probe, so Open is never called. Below, closed is
        // expected exactly when Open was called and succeeded, so the NoCable and Permission open
        // failures leave it false.
        EXPECT_EQ(link.opened.size(), c.opened ? 1u : 0u);
        // An opened link is closed whatever happened after.
        EXPECT_EQ(link.closed, c.opened && link.openResult.Ok());
    }
}

// Each case gives exit 1 before ProbeCables or Open runs: an empty file list, an unreadable file
// among good ones, an unknown cable name, or port 5.
TEST(Send, BadFilesAndOptionsStopBeforeTheCable) {
    // Plain text cannot be read as a variable file, and the message starts with the file's name
    // and ": ".
    SendFile junk{"junk.89z", "not a calculator file at all, just text"};
    struct Case {
        SendRequest request;
        std::string message;
    } cases[] = {
        {Request({}), kNothingToSendMessage},
        {Request({ProgramFile(CalcModel::Ti89, "game"), junk}), "junk.89z: "},
        {[] {
             SendRequest r = Request({ProgramFile(CalcModel::Ti89, "game")});
             r.cable = "TurboLink";
             return r;
         }(),
         "Unknown link cable 'TurboLink'. The cables are: SilverLink DirectLink"},
        {[] {
             SendRequest r = Request({ProgramFile(CalcModel::Ti89, "game")});
             r.port = 5;
             return r;
         }(),
         "The port must be a number from 1 to 4."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        FakeLink link(kOneCable);
        const SendReport report = SendToCalculator(link, c.request);
        EXPECT_EQ(report.ExitCode(), 1);
        // rfind at position 0 can match only at the start, so this is a prefix check.
        EXPECT_EQ(report.message.rfind(c.message, 0), 0u) << report.message;
        EXPECT_EQ(link.probes, 0);
        EXPECT_TRUE(link.opened.empty());
    }
}

// With no name the first cable found is used. A name matches found cables in any case. Name plus
// port opens directly without a probe. A port alone picks the found cable on that port. A name
// that isn't found is opened on port 1 after one probe.
TEST(Send, CableChoice) {
    struct Case {
        const char* what;
        std::vector<Cable> found;
        std::string cable;
        int port;
        Cable opened;
        int probes;
    } cases[] = {
        {"first found", {{"GrayLink", 1}, {"SilverLink", 2}}, "", 0, {"GrayLink", 1}, 1},
        {"named, any case",
         {{"GrayLink", 1}, {"SilverLink", 2}},
         "silverlink",
         0,
         {"SilverLink", 2},
         1},
        {"named with port: no probe", {}, "DirectLink", 3, {"DirectLink", 3}, 0},
        {"port asked", {{"SilverLink", 1}, {"SilverLink", 3}}, "", 3, {"SilverLink", 3}, 1},
        {"named but not found: port 1", {}, "BlackLink", 0, {"BlackLink", 1}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeLink link;
        link.cables = c.found;
        SendRequest r = Request({ProgramFile(CalcModel::Ti89, "game")});
        r.cable = c.cable;
        r.port = c.port;
        // Seven tenths must reach Open unchanged, as checked against timeouts[0].
        r.timeoutTenths = 7;
        const SendReport report = SendToCalculator(link, r);
        EXPECT_TRUE(report.Ok()) << report.message;
        ASSERT_EQ(link.opened.size(), 1u);
        EXPECT_EQ(link.opened[0], c.opened);
        // report.cable is the cable actually opened, including the BlackLink one that was never
        // found.
        EXPECT_EQ(report.cable, c.opened);
        EXPECT_EQ(link.timeouts[0], 7);
        EXPECT_EQ(link.probes, c.probes);
    }
}

// In the identify pass Identify hangs and nothing is sent. In the send pass game arrives and level
// hangs. The 20-second bound separates the one-second deadline from WaitForCancel's one-minute
// fallback.
TEST(Send, AStuckLinkIsGivenUpAtTheDeadline) {
    for (const bool duringIdentify : {true, false}) {
        SCOPED_TRACE(duringIdentify ? "identify" : "send");
        FakeLink link(kOneCable);
        link.hangOnIdentify = duringIdentify;
        // This is set in both passes, but in the identify pass Send is never reached.
        link.answers["level"] = FakeLink::Answer::Hang;
        SendRequest r = Request(BothModels());
        r.deadlineSeconds = 1;
        const auto start = std::chrono::steady_clock::now();
        const SendReport report = SendToCalculator(link, r);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_LT(took, std::chrono::seconds(20));
        EXPECT_EQ(report.ExitCode(), 6);
        // Being given up at the deadline means exit 6 and a message naming the cable, the port and
        // the deadline in seconds.
        EXPECT_EQ(report.message,
                  "The calculator stopped answering on the SilverLink on port 1; the transfer "
                  "was given up after 1 seconds.");
        EXPECT_EQ(report.sent, duringIdentify ? std::vector<std::string>{}
                                              : std::vector<std::string>{"game.89z"});
        // The link is closed even after a hang.
        EXPECT_TRUE(link.closed);
    }
}

// With no deadline set, only the Cancel call from another thread can free the hung Send. The
// aborted result maps to exit 1.
TEST(Send, CancelFromAnotherThreadAbortsTheTransfer) {
    FakeLink link(kOneCable);
    link.answers["game"] = FakeLink::Answer::Hang;
    SendObserver observer;
    std::thread canceller;
    // The first progress report means the transfer is under way: cancel it from elsewhere.
    observer.progress = [&](int, int, long, long) {
        // Send reports half progress before it blocks in WaitForCancel. Cancel sets cancelled_
        // under the mutex, so the wait ends whether Cancel runs before or after the wait starts.
        // The joinable check starts only one thread for any later reports.
        if (!canceller.joinable()) canceller = std::thread([&] { link.Cancel(); });
    };
    const SendReport report = SendToCalculator(link, Request(BothModels()), observer);
    // The join must come before canceller is destroyed, since destroying a joinable std::thread
    // terminates the program.
    canceller.join();
    EXPECT_EQ(report.ExitCode(), 1);
    EXPECT_EQ(report.message, "The transfer was aborted: game.89z did not arrive.");
    // Nothing arrives: game hung, and level was not sent after the abort.
    EXPECT_TRUE(link.arrived.empty());
}

}  // namespace
}  // namespace qor::link
