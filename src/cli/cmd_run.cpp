// qor run: runs a program file (or a built project) in the simulator, headless.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "cli/Command.h"
#include "cli/ProjectLoad.h"
#include "cli/RunDebug.h"
#include "cli/RunProfile.h"

#include <memory>

#include "core/Text.h"
#include "core/build/BuildProject.h"
#include "core/calc/VariableFile.h"
#include "core/project/FileIO.h"
#include "core/project/ProjectIO.h"
#include "sim/Calculator.h"
#include "sim/CrashSite.h"
#include "sim/Input.h"
#include "sim/Keyboard.h"
#include "sim/Png.h"
#include "sim/Recorder.h"

namespace qor::cli {
namespace {

// The same text is appended to every argument error in Run and is registered as the command's
// summary.
constexpr const char* kUsage =
    "run FILE.89z|FILE.9xz|PROJECT.qpr [--model 89|92p] [--keys \"K1 K2@T ...\"] [--press "
    "NAME@T[+D]] "
    "[--data MAPFILE] [--timeout SECONDS] [--screenshot FILE.png] [--screenshot-scale N] [--trace] "
    "[--out DIR] [--profile] [--record FILE.gif] [--break MODULE:LINE [--break ...]] "
    "[--print NAME[,NAME...]] [--watch NAME]";

// Every failure to parse, load, build or read the inputs ends with kBadUsage; status 1 is never
// returned by this command.
enum Exit { kReturned = 0, kBadUsage = 2, kTimeout = 3, kCrashed = 4, kNoKeyLeft = 5 };

// ParseOptions fills the command-line fields. The program, data, dataNames, lines, displayMacros
// and build fields are filled afterwards: by BuildForRun for a project, and by ReadFiles for a
// program file and the --data files.
struct Options {
    std::string file;
    std::string model;
    std::string keys;  // the key script
    std::vector<std::string> presses;
    std::vector<std::string> dataFiles;
    // Simulated seconds; ParseOptions accepts only values above 0 and up to 86400.
    double timeout = 10;
    std::string screenshot;
    int screenshotScale = 1;
    std::string record;  // an animated GIF of the whole run
    bool trace = false;
    bool profile = false;
    std::string out;  // a project's build files are written here; nowhere without it
    // The program and data files to run: read from the files named, or built in memory.
    std::vector<uint8_t> program;
    std::vector<std::vector<uint8_t>> data;
    std::vector<std::string> dataNames;   // for messages
    LineTable lines;                      // of a built project: where a crash happened
    std::vector<uint32_t> displayMacros;  // of a built project: code of the frame lines
    DebugOptions debug;
    BuildArtefacts build;  // of a project, for the debugger
};

// A program or data file the calculator could hold: a regular file no larger than its RAM.
constexpr std::size_t kMaxInputBytes = 256 * 1024;

// Reads at most kMaxInputBytes. On failure, bytes is left as it was and error names the path and
// the reader's message.
bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
    const Result<std::string> read = ReadWholeFile(path, kMaxInputBytes);
    if (!read) {
        error = "cannot read " + path + ": " + read.Message();
        // The limit is added only when the reader's message starts with "file too large", so other
        // read failures keep their own message alone.
        if (read.Message().starts_with("file too large"))
            error += "; the calculator holds at most " + std::to_string(kMaxInputBytes) + " bytes";
        return false;
    }
    bytes.assign(read->begin(), read->end());
    return true;
}

int Fail(const std::string& message, int status) {
    std::fprintf(stderr, "qor run: %s\n", message.c_str());
    return status;
}

// Walks the arguments once and stops at the first error, with error set. Options that take a value
// consume the next argument; the first argument not starting with a dash is the file, and a second
// such argument is refused.
bool ParseOptions(const std::vector<std::string>& args, Options& o, std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the argument after a and advances i past it, so the loop resumes after the value;
        // when a is the last argument it sets "needs a value" instead.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--model") {
            if (!value(o.model)) return false;
            if (o.model != "89" && o.model != "92p") return error = "--model is 89 or 92p", false;
        } else if (a == "--keys") {
            if (!value(v)) return false;
            // @FILE: the script is in the file (a replay the simulator window saved).
            std::vector<uint8_t> text(v.begin(), v.end());
            if (!v.empty() && v[0] == '@' && !ReadFile(v.substr(1), text, error)) return false;
            o.keys += " " + std::string(text.begin(), text.end());
        } else if (a == "--press") {
            if (!value(v)) return false;
            o.presses.push_back(v);
        } else if (a == "--data") {
            if (!value(v)) return false;
            o.dataFiles.push_back(v);
        } else if (a == "--timeout") {
            if (!value(v)) return false;
            char* end = nullptr;
            o.timeout = std::strtod(v.c_str(), &end);
            // Rejects an empty number, trailing characters ("5s" leaves end at 's'), zero,
            // negatives and more than a day; !(timeout > 0) also rejects NaN. "1e3" is accepted as
            // 1000 seconds.
            if (end == v.c_str() || *end != 0 || !(o.timeout > 0) || o.timeout > 86400) {
                return error = "--timeout takes a number of seconds", false;
            }
        } else if (a == "--screenshot") {
            if (!value(o.screenshot)) return false;
        } else if (a == "--record") {
            if (!value(o.record)) return false;
        } else if (a == "--screenshot-scale") {
            if (!value(v)) return false;
            char* end = nullptr;
            const long scale = std::strtol(v.c_str(), &end, 10);
            // Base 10, whole string, from 1 to 16; "0", "17" and "2x" are all refused.
            if (end == v.c_str() || *end != 0 || scale < 1 || scale > 16)
                return error = "--screenshot-scale takes a whole number from 1 to 16", false;
            o.screenshotScale = static_cast<int>(scale);
        } else if (a == "--trace") {
            o.trace = true;
        } else if (a == "--profile") {
            o.profile = true;
        } else if (a == "--out") {
            if (!value(o.out)) return false;
        } else if (a == "--break" || a == "--print" || a == "--watch") {
            if (!value(v)) return false;
            // All three options go to TakeDebugOption with their own name, so repeating one of
            // them accumulates in o.debug.
            TakeDebugOption(a, v, o.debug);
        } else if (!a.empty() && a[0] == '-') {
            return error = "unknown option " + a, false;
        } else if (o.file.empty()) {
            o.file = a;
        } else {
            return error = "only one file can be run", false;
        }
    }
    if (o.file.empty()) return error = "no file given", false;
    return true;
}

// NAME@T[+D]: a matrix key held from simulated second T for D seconds (to the end without D).
// A plain name (LEFT, ENTER, ...) is the key of this calculator, as in --keys.
bool AddPress(const std::string& text, sim::Model model, std::vector<sim::InputEvent>& events,
              std::string& error) {
    // Only the first '@' splits the text; everything before it is the key name.
    const size_t at = text.find('@');
    if (at == std::string::npos) return error = "--press is NAME@T[+D]: " + text, false;
    const std::string name = text.substr(0, at);
    // A name without the KEY89_ or KEY92_ prefix gets the running model's prefix: on a TI-89,
    // "LEFT@2" becomes "KEY89_LEFT@2". A prefixed name is kept as given and must still belong to
    // this model.
    const bool prefixed = name.rfind("KEY89_", 0) == 0 || name.rfind("KEY92_", 0) == 0;
    const std::string matrixName =
        prefixed ? name : (model == sim::Model::Ti89 ? "KEY89_" : "KEY92_") + name;
    const auto key = sim::MatrixKeyByName(matrixName);
    if (!key) return error = "unknown matrix key " + name, false;
    if (key->model != model) return error = name + " is not a key of this calculator", false;
    // The rebuilt text, matrix name plus the original "@T[+D]" part, goes through the same parser
    // as --keys; the prefix of its message tells a bad duration from a bad time.
    auto press = sim::ParseKeyScript(matrixName + text.substr(at), model);
    if (!press) {
        const bool duration = press.Message().rfind("bad duration", 0) == 0;
        return error = (duration ? "bad duration in --press " : "bad time in --press ") + text,
               false;
    }
    // The parsed events go after those already in events, so --keys events come first, then each
    // --press in command-line order.
    events.insert(events.end(), press->begin(), press->end());
    return true;
}

// Build output goes to standard error, so that standard output carries only the trace.
class StderrOutput : public BuildOutput {
public:
    int errors = 0;
    void Clear() override {}
    void Ekle(const std::string& text, int kind, const SourceRef& where) override {
        // Only lines of kind KindError or KindExpressionError are counted; every line is printed,
        // with its module and line when the line has a module.
        if (kind == KindError || kind == KindExpressionError) ++errors;
        if (where.module.empty())
            std::fprintf(stderr, "%s\n", text.c_str());
        else
            std::fprintf(stderr, "%s\t(%s, line %d)\n", text.c_str(), where.module.c_str(),
                         where.line);
    }
    void Status(int, const std::string&) override {}
};

// Copies each character of s into one byte of the result.
std::vector<uint8_t> Bytes(const std::string& s) {
    return std::vector<uint8_t>(s.begin(), s.end());
}

// Builds the project in memory for the model (default: the TI-89 when the project builds for it)
// and takes its program file and map files; writes them to --out when given.
bool BuildForRun(const std::string& path, Options& o, std::string& error) {
    // On failure LoadProject leaves its message in error, which Run prints.
    const auto project = LoadProject(path, error);
    if (!project) return false;
    // Without --model the TI-89 is chosen when the project has CompFor89 set, else the TI-92 Plus.
    // The chosen model's flag is then set, so the build makes a program for it even if the project
    // did not build for that model; the other flag is left as it was.
    if (o.model.empty()) o.model = project->Settings.CompFor89 ? "89" : "92p";
    if (o.model == "89")
        project->Settings.CompFor89 = 1;
    else
        project->Settings.CompFor92 = 1;
    StderrOutput out;  // errors are listed lines
    BuildOptions options;
    // o.out is empty without --out, and then no build files are written.
    options.OutputFolder = o.out;
    BuildArtefacts& build = o.build;
    build = BuildProject(*project, out, options);
    // The compiler's own lines are already on standard error through StderrOutput.
    if (!build.Compiled) return error = "the build of " + path + " failed", false;
    const CalcModel model = o.model == "89" ? CalcModel::Ti89 : CalcModel::Ti92Plus;
    const OutputFile* program = build.ProgramFile(model);
    // Compiled but with no program for the model: a nonzero ErrorCount puts the blame on the
    // assembler, otherwise the message names the model.
    if (program == nullptr) {
        error = "the build of " + path + " made no program file";
        if (build.ErrorCount > 0)
            error += ": the assembler reported errors (listed above)";
        else
            error += " for the TI-" + std::string(o.model == "89" ? "89" : "92 Plus");
        return false;
    }
    o.program = Bytes(program->bytes);
    // The line table, display macro addresses and the whole build are kept for the crash report,
    // the profile and the debugger.
    o.lines = build.Lines;
    o.displayMacros = build.DisplayMacros;
    // The model's map data files go to o.data in the build's order, with their names for messages;
    // ReadFiles appends any --data files after them.
    for (const OutputFile* data : build.DataFiles(model)) {
        o.data.push_back(Bytes(data->bytes));
        o.dataNames.push_back(data->name);
    }
    return true;
}

// Reads the program file (unless it was built) and the --data files named on the command line.
bool ReadFiles(Options& o, bool built, std::string& error) {
    // For a project the program is already in o.program, so only the --data files are read; the
    // first unreadable one stops the run.
    if (!built && !ReadFile(o.file, o.program, error)) return false;
    for (const std::string& path : o.dataFiles) {
        std::vector<uint8_t> data;
        if (!ReadFile(path, data, error)) return false;
        o.data.push_back(std::move(data));
        o.dataNames.push_back(path);
    }
    return true;
}

// Each pixel as a scale x scale block, for pictures people look at.
template <typename Pixels>
Pixels Scaled(const Pixels& picture, int width, int scale) {
    // A scale of 1 or less, or a width of 0, returns the picture unchanged. Height is the pixel
    // count over width, and each output pixel (x, y) takes source pixel (x / scale, y / scale):
    // with scale 2 and width 160, output rows are 320 wide and output (3, 5) reads source (1, 2).
    if (scale <= 1 || width <= 0) return picture;
    const int height = static_cast<int>(picture.size()) / width;
    Pixels out(picture.size() * static_cast<size_t>(scale * scale));
    for (int y = 0; y < height * scale; ++y)
        for (int x = 0; x < width * scale; ++x)
            out[static_cast<size_t>(y * width * scale + x)] =
                picture[static_cast<size_t>((y / scale) * width + x / scale)];
    return out;
}

// Runs the end-of-run steps in a fixed order: profile report, screen settling, the recorder's last
// frame and save, then the screenshot. A GIF or PNG that cannot be saved is reported but does not
// change the returned status.
int Finish(sim::Calculator& calc, const Options& o, int status, sim::ScreenRecorder* recorder) {
    if (o.profile) {
        // frames is -1 when there are no display macros; otherwise it is the hit count of the
        // address Run watched, the first display macro.
        const int64_t frames =
            o.displayMacros.empty() ? -1 : static_cast<int64_t>(calc.WatchHits());
        for (const std::string& line : ProfileLines(calc.TakeProfile(), o.lines, frames))
            std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }
    // The last screen as the eye sees it: the display settles first.
    if (!o.screenshot.empty() || recorder) {
        // A returned or crashed program has its display settled; a key wait runs another 150 ms so
        // the greys keep alternating; in any other state the screen is taken as it is.
        const sim::RunState state = calc.State();
        if (state == sim::RunState::Returned || state == sim::RunState::Crashed)
            calc.Settle();
        else if (state == sim::RunState::WaitingForKey)
            calc.Run(150);  // greys keep alternating
    }
    if (recorder) {
        // One last frame, taken after the settling above, before the file is written.
        recorder->Capture(calc);
        if (auto s = recorder->Save(o.record); !s)
            std::fprintf(stderr, "qor run: %s\n", s.Message().c_str());
    }
    if (!o.screenshot.empty()) {
        // Scaled enlarges the pixels, so the width and height handed to the PNG writer are
        // multiplied by the same scale.
        if (auto s = sim::WriteGreyPng(
                o.screenshot, Scaled(calc.Picture(), calc.ScreenWidth(), o.screenshotScale),
                calc.ScreenWidth() * o.screenshotScale, calc.ScreenHeight() * o.screenshotScale);
            !s) {
            std::fprintf(stderr, "qor run: %s\n", s.Message().c_str());
        }
    }
    return status;
}

// The source line of the crash; outside the program's code, the last line that ran; then the
// calls that led there.
void PrintCrashSite(const sim::Calculator& calc, const LineTable& lines) {
    // at is the crash's line in the program's own code; without it, lastRan gives the last line
    // that ran, and with neither no source line is printed. Then at most kShown calls follow: with
    // 14 calls, 10 are listed, then "and 4 calls more".
    const sim::CrashSite site = sim::FindCrashSite(calc, lines);
    if (site.at != nullptr)
        std::fprintf(stderr, "qor run: in %s, line %d\n", site.at->module.c_str(), site.at->line);
    else if (site.lastRan != nullptr)
        std::fprintf(stderr, "qor run: the last line that ran: %s\n",
                     sim::DescribeLine(lines, *site.lastRan).c_str());
    constexpr size_t kShown = 10;
    for (size_t i = 0; i < site.calls.size() && i < kShown; ++i)
        std::fprintf(stderr, "qor run: called from %s\n",
                     sim::DescribeLine(lines, *site.calls[i]).c_str());
    if (site.calls.size() > kShown)
        std::fprintf(stderr, "qor run: and %zu calls more\n", site.calls.size() - kShown);
}

// The steps run in this order: parse, refuse project-only options for a plain file, build or read
// the inputs, parse the variable file, pick the model, add the data files, load the program, then
// set up the recorder, debugger, profile and keys before the run loop starts.
int Run(const std::vector<std::string>& args) {
    Options o;
    std::string error;
    if (!ParseOptions(args, o, error)) return Fail(error + "\nusage: qor " + kUsage, kBadUsage);
    const bool project = EndsWith(o.file, ".qpr", true);
    if (!project && !o.out.empty()) return Fail("--out is for a project", kBadUsage);
    // Prints are checked apart from Any(), so --print alone is refused for a plain file too.
    if (!project && (o.debug.Any() || !o.debug.prints.empty()))
        return Fail("--break, --print and --watch are for a project", kBadUsage);
    // A failed build returns kBadUsage, the "not loaded" status of the help text.
    if (project && !BuildForRun(o.file, o, error)) return Fail(error, kBadUsage);
    if (!ReadFiles(o, project, error)) return Fail(error, kBadUsage);
    const std::vector<uint8_t>& bytes = o.program;
    // Whether read or built, the program bytes must parse as a variable file, and its signature
    // gives the model unless --model was given; for a project BuildForRun always sets o.model, so
    // the model built for is the one run.
    auto variable = ReadVariableFile(bytes);
    if (!variable) return Fail(o.file + ": " + variable.Message(), kBadUsage);
    sim::Model model = ModelOf(variable->signature);
    if (!o.model.empty()) model = o.model == "89" ? sim::Model::Ti89 : sim::Model::Ti92Plus;

    sim::Calculator calc(model);
    if (o.trace) calc.SetTrace([](const std::string& line) { std::printf("%s\n", line.c_str()); });
    // Data files go in before the program, in o.data order; the first one refused ends the run
    // with status 2.
    for (std::size_t i = 0; i < o.data.size(); ++i) {
        if (auto s = calc.AddDataFile(o.data[i]); !s)
            return Fail(o.dataNames[i] + ": " + s.Message(), kBadUsage);
    }
    if (auto s = calc.LoadProgram(bytes); !s) return Fail(o.file + ": " + s.Message(), kBadUsage);
    // Only a built project has a line table; its code end marks where the program's own code
    // stops, which the crash site relies on.
    if (!o.lines.Empty()) calc.SetOwnCode(o.lines.CodeEnd());
    std::optional<sim::ScreenRecorder> recorder;
    // The GIF uses the screenshot scale, capped at kMaxGifScale.
    if (!o.record.empty()) recorder.emplace(calc, std::min(o.screenshotScale, sim::kMaxGifScale));
    sim::ScreenRecorder* const recording = recorder ? &*recorder : nullptr;
    HeadlessDebugger debugger;
    // The debugger is started and later drives the run only when o.debug.Any() holds.
    if (o.debug.Any() && !debugger.Start(calc, o.build, o.debug, error))
        return Fail(error, kBadUsage);
    if (o.profile) {
        // Without a line table the whole program is its own code.
        calc.StartProfile(o.lines.Empty() ? static_cast<uint32_t>(variable->image.size())
                                          : o.lines.CodeEnd());
        if (!o.displayMacros.empty()) calc.WatchAddress(o.displayMacros.front());
    }
    // The --keys script is parsed for the chosen model; --press events are appended after it and
    // all of them are scheduled before the first slice runs.
    auto keys = sim::ParseKeyScript(o.keys, model);
    if (!keys) return Fail(keys.Message() + " in --keys", kBadUsage);
    std::vector<sim::InputEvent> input = std::move(*keys);
    for (const std::string& p : o.presses)
        if (!AddPress(p, model, input, error)) return Fail(error, kBadUsage);
    calc.Schedule(input);

    // Run in slices of a tenth of a second, so that the trace comes out as it goes.
    while (true) {
        const double now = calc.SimulatedSeconds();
        if (now >= o.timeout) {
            std::fflush(stdout);
            std::fprintf(stderr, "qor run: time limit of %g s reached\n", o.timeout);
            return Finish(calc, o, kTimeout, recording);
        }
        // A slice ends at the earliest of the timeout, now + 0.1 s and the recorder's next capture
        // (never before now). ms rounds up to whole milliseconds, at least 1; the 1e-9 keeps a 0.1
        // s slice at 100 ms despite float error. Example: now 2.35, next capture 2.3667: until
        // 2.3667, ms = ceil(16.7) = 17.
        double until = std::min(o.timeout, now + 0.1);
        if (recorder) until = std::min(until, std::max(now, recorder->NextCapture()));
        const auto ms =
            static_cast<uint32_t>(std::max(1.0, std::ceil((until - now) * 1000.0 - 1e-9)));
        // With debug options the debugger runs the slice and may stop at breaks; otherwise the
        // calculator runs directly.
        const sim::RunState state = o.debug.Any() ? debugger.Run(ms) : calc.Run(ms);
        std::fflush(stdout);
        // Slices end at the next capture time, so checking once per slice keeps the frames at the
        // recorder's pace.
        if (recorder && calc.SimulatedSeconds() >= recorder->NextCapture()) recorder->Capture(calc);
        if (state == sim::RunState::Returned) return Finish(calc, o, kReturned, recording);
        if (state == sim::RunState::Crashed) {
            const sim::Fault& fault = calc.LastFault();
            std::fprintf(stderr, "qor run: crashed: %s\n", fault.Describe().c_str());
            PrintCrashSite(calc, o.lines);
            return Finish(calc, o, kCrashed, recording);
        }
        // A key scheduled for later keeps the wait going in calculator time.
        if (state == sim::RunState::WaitingForKey && calc.QueuedKeys() == 0) {
            std::fprintf(stderr, "qor run: the program waits for a key and none is left\n");
            return Finish(calc, o, kNoKeyLeft, recording);
        }
    }
}

// The fixed text is followed by each model's matrix key names, wrapped so no line passes 80
// columns.
std::string RunHelp() {
    std::string text =
        "Runs the program in the simulator without a window. A project is built first, in memory,\n"
        "and its program for the model is run; a crash names its module and source line.\n\n"
        "  --model 89|92p          the calculator (default: the file's, or the project's first)\n"
        "  --keys \"K1 K2@T ...\"    keys handed to the program's key waits, in order: letters "
        "and\n"
        "                          digits stand for themselves; ENTER ESC BACKSPACE CLEAR UP DOWN\n"
        "                          LEFT RIGHT F1..F8 name keys. NAME@T: the key comes at "
        "simulated\n"
        "                          second T (a wait before then goes on, interrupts running);\n"
        "                          NAME@T+D: it also stays held D seconds, as typed in the\n"
        "                          simulator window; KEY89_x@T[+D] / KEY92_x@T[+D]: a matrix "
        "key\n"
        "                          only. --keys @FILE reads the list from FILE (a replay the\n"
        "                          simulator window saves)\n"
        "  --press NAME@T[+D]      holds a matrix key from simulated second T for D seconds (to "
        "the\n"
        "                          end without D); NAME is KEY89_x or KEY92_x, or the plain x of "
        "the\n"
        "                          running model (LEFT, ENTER, ...)\n"
        "  --data MAPFILE          a map data file put in the calculator's memory (repeatable)\n"
        "  --timeout SECONDS       simulated time limit (default 10)\n"
        "  --screenshot FILE.png   the screen at the end; --screenshot-scale N makes it N times "
        "bigger\n"
        "  --record FILE.gif       the whole run as an animated GIF, 30 pictures a second with "
        "the\n"
        "                          greys as they look (--screenshot-scale N enlarges it, up to "
        "4)\n"
        "  --trace                 one line per routine call on standard output\n"
        "  --out DIR               a project's build files are written here (nowhere without "
        "it)\n"
        "  --profile               at the end, the calculator's cycles: totals, per procedure, "
        "per\n"
        "                          source line and per ROM routine, tab-separated "
        "(docs/profiling.md)\n"
        "  --break MODULE:LINE [if CONDITION]\n"
        "                          stops at the start of a source line (repeatable), prints\n"
        "                          break<TAB>MODULE<TAB>LINE<TAB>NAME=VALUE... and goes on; with "
        "a\n"
        "                          condition (x > 10, name = \"Bob\" And lives <> 0) only when "
        "it holds\n"
        "  --print NAME[,NAME...]  the variables each break line shows: locals of the routine,\n"
        "                          then publics; rec.field and grid[1,2] too. Strings quoted as\n"
        "                          in the trace, records {field=value,...}, arrays [a,b,...]\n"
        "  --watch NAME            a public variable: prints watch<TAB>MODULE<TAB>LINE<TAB>\n"
        "                          NAME=OLD->NEW for each line that changes it (repeatable)\n"
        "                          (docs/debugging.md)\n\n"
        "Exit status: 0 returned, 2 not loaded, 3 time limit, 4 crashed, 5 waits for a key and\n"
        "none is left or scheduled.\n";
    for (const auto& [prefix, model] :
         {std::pair{"KEY89_", sim::Model::Ti89}, std::pair{"KEY92_", sim::Model::Ti92Plus}}) {
        text += std::string("\nMatrix keys ") + prefix + "*:";
        // Starting at 80 forces a new indented line before the first name; each name adds its
        // length plus one for the space before it, and a name that would pass column 80 starts a
        // new line at column 1.
        int column = 80;
        for (std::string_view n : sim::MatrixKeyNames(model)) {
            if (column + static_cast<int>(n.size()) + 1 > 80) {
                text += "\n ";
                column = 1;
            }
            text += " " + std::string(n);
            column += static_cast<int>(n.size()) + 1;
        }
        text += "\n";
    }
    return text;
}

// Registers the command with kUsage as its summary and RunHelp as its long help.
const CommandRegistrar kRegister("run", kUsage, Run, RunHelp);

}  // namespace
}  // namespace qor::cli
