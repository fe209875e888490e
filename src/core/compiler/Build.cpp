// The build driver: program frame, module compilation, drawing routines and the data section.
#include "core/compiler/Build.h"

#include <algorithm>
#include <cctype>

#include "core/compiler/AsmDump.h"
#include "core/compiler/Labels.h"
#include "core/compiler/Scanning.h"
#include "core/library/Library.h"

namespace qor::compiler {

namespace {

// Aligns the next data line to an even address: tile and bitmap planes are read as words and
// longs, whatever odd-sized data comes before them.
constexpr const char* EvenLine = "\r\n\teven";

// The last format string and the alignment after the odd-sized strings at the data's start.
constexpr std::string_view kFormatsEnd = "_syslformat\tdc.b \"%li\",0\r\n\teven\r\n";

// Two planes give four shades: light grey sets only the light bit, dark grey only the dark bit and
// black both; the mask plane marks empty pixels.
bool LightBit(int code) { return code == ColorLightGrey || code == ColorBlack; }
bool DarkBit(int code) { return code == ColorDarkGrey || code == ColorBlack; }
bool MaskBit(int code) { return code == ColorEmpty; }

// One plane of a tile: label, then one dc line per row, rows joined by "," CR LF and three TABs.
void AppendTilePlane(std::string& out, const std::string& name, const char* suffix,
                     const TileData& tile, bool (*bit)(int)) {
    // Any size other than 16 or 32 is written as 8, and each row fits one dc item of that width.
    const int n = tile.size == 16 ? 16 : tile.size == 32 ? 32 : 8;
    const char* dc = n == 8 ? "dc.b" : n == 16 ? "dc.w" : "dc.l";
    out += EvenLine;
    out += CrLf;
    out += name;
    out += suffix;
    out += '\t';
    for (int y = 0; y < n; ++y) {
        out += dc;
        out += "\t%";
        // One binary digit per pixel, left to right: an 8-pixel row with only its first pixel set
        // becomes %10000000.
        for (int x = 0; x < n; ++x) out += bit(tile.At(x, y)) ? '1' : '0';
        if (y + 1 < n) {
            out += ",";
            out += CrLf;
            out += "\t\t\t";
        } else {
            out += CrLf;
        }
    }
}

// Emits one dc.w line for the whole plane, with rows clipped to the screen and cut into 16-pixel
// words, each written as $ and four hex digits.
void AppendBitmapPlane(std::string& out, const std::string& name, const char* suffix,
                       const TiBitmapData& bmp, bool (*bit)(int)) {
    static const char* const hex = "0123456789ABCDEF";
    const int w = std::min<int>(bmp.width, ScreenWidth);
    const int h = std::min<int>(bmp.height, ScreenHeight);
    out += EvenLine;
    out += CrLf;
    out += name;
    out += suffix;
    out += "\tdc.w\t";
    bool first = true;
    for (int y = 0; y < h; ++y) {
        for (int x0 = 0; x0 < w; x0 += 16) {
            unsigned word = 0;
            for (int k = 0; k < 16; ++k) {
                const int x = x0 + k;
                // The leftmost pixel is the high bit, and pixels past the width stay 0, so a
                // 20-pixel row gives two words, the second using only its top four bits.
                if (x < w && bit(bmp.At(x, y))) word |= 0x8000u >> k;
            }
            if (!first) out += ',';
            first = false;
            out += '$';
            for (int s = 12; s >= 0; s -= 4) out += hex[(word >> s) & 0xF];
        }
    }
    out += CrLf;
}

// Line marks: kMarkStart, the mark's number, kMarkEnd. They only exist between LineMark and the
// end of Run; a project whose own text holds the start byte is compiled without them.
constexpr char kMarkStart = '\x01';
constexpr char kMarkEnd = '\x02';

// Looks in the comment and in the name and text of every used file.
bool ProjectHasMarkByte(const qor::Project& project, char mark) {
    if (project.Settings.ProjectComment.find(mark) != std::string::npos) return true;
    for (int n = 1; n <= MaxFiles; ++n) {
        const ProjectFile& f = project.File(n);
        if (f.IsFree()) continue;
        if (f.Text.find(mark) != std::string::npos || f.Name.find(mark) != std::string::npos)
            return true;
    }
    return false;
}

// The text without its marks; lines receives each mark's offset in the returned text.
std::string TakeLineMarks(const std::string& marked, const std::vector<TextLine>& marks,
                          std::vector<TextLine>& lines) {
    std::string text;
    text.reserve(marked.size());
    std::size_t i = 0;
    while (i < marked.size()) {
        const std::size_t start = marked.find(kMarkStart, i);
        text.append(marked, i, start == std::string::npos ? std::string::npos : start - i);
        if (start == std::string::npos) break;
        const std::size_t end = marked.find(kMarkEnd, start);
        const std::size_t n = std::stoul(marked.substr(start + 1, end - start - 1));
        lines.push_back(marks[n]);
        lines.back().offset = text.size();
        i = end + 1;
    }
    return text;
}

}  // namespace

Build::Build(const qor::Project& project, BuildOutput& output, CompileOptions options)
    : project_(project), output_(output), options_(std::move(options)) {
    // A start byte already in the project could not be told apart from a mark, so tracking is
    // turned off for that project.
    tracking_ = options_.TrackLines && !ProjectHasMarkByte(project_, kMarkStart);
}

std::string Build::UserLabel(std::string_view name) const {
    return markLabels_ ? MarkedLabel(name) : std::string(name);
}

// With capture_ set, messages go into that list with the current location, instead of to the
// output.
void Build::Report(std::string_view text, int kind) {
    if (capture_ != nullptr)
        capture_->push_back({std::string(text), kind, where_});
    else
        output_.Ekle(std::string(text), kind, where_);
}

// Besides reporting, it marks the compile failed and counts the error.
void Build::Fail(std::string_view text, int kind) {
    Report(text, kind);
    CompileFailed = true;
    ++errorCount_;
}

// Every level is counted, but the error is reported only once, until SetLocation clears the flag
// for the next line.
Build::Nesting::Nesting(Build& b) : b_(b), ok_(++b.nesting_ <= MaxNesting) {
    if (ok_ || b_.nestingReported_) return;
    b_.nestingReported_ = true;
    b_.Fail("ERROR: Nested too deeply (more than " + NumberText(MaxNesting) +
            " levels of parentheses, calls, indices or conditions)");
}

void Build::SetLocation(const SourceLine& line) {
    nestingReported_ = false;
    if (line.module < 0) return;  // generated lines keep the location of the line that made them
    // A module number past the known names leaves an empty module name.
    where_.module = line.module < static_cast<int>(moduleNames_.size())
                        ? moduleNames_[static_cast<std::size_t>(line.module)]
                        : std::string();
    where_.line = line.line;
}

CompileResult Build::Run() {
    CompileResult result;
    // Clears the output, and the texts and flags that a previous Run filled.
    output_.Clear();
    ProgramText.clear();
    DataText.clear();
    MapNamesText.clear();
    CompileFailed = false;
    arrayChecks_ = false;
    // User labels are marked only when neither marker byte appears in the project, for the same
    // reason as the line marks.
    markLabels_ = !ProjectHasMarkByte(project_, kUserLabelStart) &&
                  !ProjectHasMarkByte(project_, kUserLabelEnd);
    Report("Compiling...", KindProgress);
    output_.Status(1, "Compilation");
    output_.Status(2, "Compiling..");

    const auto& settings = project_.Settings;
    ProgramText = std::string(CrLf) + std::string(CrLf) + ";Made with QOR" + std::string(CrLf) +
                  std::string(CrLf) + "\tinclude \"os.h\"" + std::string(CrLf);
    ProgramText += "\txdef _main\r\n\txdef _nostub\r\n";
    if (settings.CompFor89 == 1) ProgramText += "\txdef _ti89\r\n";
    if (settings.CompFor92 == 1) ProgramText += "\txdef _ti92plus\r\n";
    ProgramText += "\r\n\r\n";
    // The format strings come first in the data, where the code's PC-relative references reach
    // them however large the program's own data grows.
    DataText += "\r\n\r\n";
    DataText += "_sysiformat\tdc.b \"%i\",0\r\n";
    DataText += std::string(kFormatsEnd);
    ProgramText += "\r\n\r\n;beginning of program\r\n\r\n";
    // Set through NeedSpriteRoutine while the modules compile, then read after them.
    SpriteRoutineNeeded.fill(false);

    try {
        try {
            CheckGraphicsNames();
            PrepareAndCompileModules();
        } catch (const TableFull& full) {
            Fail(full.message);
        }
        if (CompileFailed) {
            // The location is cleared so the closing messages name no source line.
            where_ = SourceRef{};
            output_.Status(2, "FAILED!!");
            Report("Compilation FAILED..", KindError);
            result.Failed = true;
            return result;
        }
        where_ = SourceRef{};
        ProgramText += "_sysdummy:\r\n\trte\r\n\r\n\r\n;END of program\r\n";
        if (arrayChecks_) {
            // Whether the program turned grayscale on is read from its text, to pick the ending
            // the library writes.
            const bool gray = ProgramText.find("\tbsr\tGrayOn\r\n") != std::string::npos;
            ProgramText += Emitter::Label("_sysnoarray");
            ProgramText += library::EndProgramText("_sysnoarraymsg", gray);
            const std::size_t at = DataText.find(kFormatsEnd);
            // The message goes after the last format string but before its even line, joining the
            // odd-sized strings ahead of the alignment.
            DataText.insert(at + kFormatsEnd.size() - std::string_view("\teven\r\n").size(),
                            "_sysnoarraymsg\tdc.b\t\"Not enough memory for an array\",0\r\n");
        }
        // Only routines 1 to 6; index 0 is not read.
        for (int k = 1; k <= 6; ++k)
            if (SpriteRoutineNeeded[static_cast<std::size_t>(k)])
                ProgramText += library::SpriteRoutineText(k);
        AppendGraphicsData();
        DataText += "\r\n\r\n";
        DataText += MapNamesText;
        DataText += "_comment\tdc.b \"" + settings.ProjectComment + "\",0\r\n";
        DataText += "\r\nEND";
        // The data section follows all of the code in one text.
        ProgramText += DataText;
        Report("COMPILATION SUCCEEDED", KindNote);
        output_.Status(2, "SUCCESFUL!!");
        std::unordered_map<std::string, std::string> renames;
        // renames receives the new name of each renamed label, used below for the function names.
        ProgramText = ResolveUserLabels(ProgramText, renames);
        // Marks are cut out only when tracking put them there; offsets in result.Lines refer to
        // the text without them.
        result.Text = tracking_ ? TakeLineMarks(ProgramText, marks_, result.Lines) : ProgramText;
        result.SpriteRoutineNeeded = SpriteRoutineNeeded;
        if (tracking_) {
            result.Scopes = scopes_;
            // Entries from 1 up to, but not including, Top.
            for (int i = 1; i < Publics.Top(); ++i) result.Publics.push_back(Publics[i]);
        }
        for (int f = 1; f <= FunctionTable.Count(); ++f) {
            const RoutineEntry& e = FunctionTable[f];
            if (e.builtIn) continue;
            // The label is the stored name without its last character; builtIn entries are left
            // out.
            const std::string label = e.name.substr(0, e.name.size() - 1);
            const auto renamed = renames.find(label);
            result.Functions.emplace_back(renamed == renames.end() ? label : renamed->second,
                                          e.result.typeName);
        }
    } catch (...) {
        // Any exception, from the compile or from the final assembly of the text, becomes an
        // internal error result.
        return InternalError();
    }
    return result;
}

std::string Build::LineMark(const SourceLine& line) {
    // Generated lines (module below 0) get no mark and leave the location as it was.
    if (!tracking_ || line.module < 0) return {};
    SetLocation(line);
    marks_.push_back(FrameMark(false));
    // The mark is the start byte, the mark's index in marks_ in decimal, then the end byte: the
    // fourth mark is kMarkStart, "3", kMarkEnd.
    return kMarkStart + NumberText(static_cast<long long>(marks_.size() - 1)) + kMarkEnd;
}

std::string Build::CallMark() {
    if (!tracking_) return {};
    // Like a line mark, but flagged as a call and made without changing the location.
    marks_.push_back(FrameMark(true));
    return kMarkStart + NumberText(static_cast<long long>(marks_.size() - 1)) + kMarkEnd;
}

TextLine Build::FrameMark(bool call) {
    TextLine mark;
    mark.where = where_;
    mark.call = call;
    std::vector<FrameVariable> scope;
    int below = 0;
    // below sums the sizes of this and all earlier locals: sizes 4 for a and 2 for b give below 4
    // and 6, and a depth of 6.
    for (int i = 1; i < Locals.Top(); ++i) {
        const VarEntry& e = Locals[i];
        below += e.size;
        // Unnamed entries count toward the depth but are listed only when their type name is bsr.
        if (!e.name.empty() || e.typeName == "bsr") scope.push_back({e, below});
    }
    mark.depth = below;
    if (!scope.empty()) {
        const auto same = [&](const std::vector<FrameVariable>& other) {
            if (other.size() != scope.size()) return false;
            for (std::size_t k = 0; k < scope.size(); ++k)
                if (other[k].below != scope[k].below ||
                    other[k].entry.name != scope[k].entry.name ||
                    other[k].entry.typeName != scope[k].entry.typeName)
                    return false;
            return true;
        };
        // Only the last stored scope is compared, so consecutive marks with the same locals share
        // one scope index.
        if (scopes_.empty() || !same(scopes_.back())) scopes_.push_back(std::move(scope));
        mark.scope = static_cast<int>(scopes_.size()) - 1;
    }
    return mark;
}

// ---- What the library asks of the build ----

int Build::NewLabels(LabelFamily family, int count) {
    // Adds count to the family's counter and returns the new total.
    switch (family) {
        case LabelFamily::Loop:
            return Labels.loop += count;
        case LabelFamily::BuiltIn:
            return Labels.builtIn += count;
        case LabelFamily::Etq:
            return Labels.etq += count;
        case LabelFamily::Do:
            return Labels.do_ += count;
    }
    // Reached only for a value outside the enum's cases.
    return 0;
}

// The words go first in the data section, whose start is even (all code is whole words), so the
// long accesses to them are aligned whatever data follows.
void Build::DeclareSystemLong(const std::string& name) {
    // Find returns Top when name is absent, so a second declaration of the same name adds nothing.
    if (Publics.Find(name) != Publics.Top()) return;
    // Inserted at the front, ahead of the format strings and of any longs declared earlier.
    DataText.insert(0, name + "\tds\t4\r\n");
    VarEntry entry;
    entry.name = name;
    entry.size = 4;
    entry.typeName = "Long";
    Publics.Add(entry);
}

void Build::NeedSpriteRoutine(int k) {
    // Numbers outside 1 to 6 are ignored.
    if (k >= 1 && k <= 6) SpriteRoutineNeeded[static_cast<std::size_t>(k)] = true;
}

void Build::DeclareBuiltIn(std::string_view header, bool isFunction) {
    RoutineTable& table = isFunction ? FunctionTable : ProcedureTable;
    const int before = table.Count();
    if (isFunction)
        DeclareFunction(header);
    else
        DeclareProcedure(header);
    // Flags the entry only when the table grew, so a declaration that added nothing leaves an
    // existing entry as it was.
    if (table.Count() > before) table[table.Count()].builtIn = true;
}

CompileResult Build::InternalError() {
    // Cleared so the internal-error messages carry no source location.
    where_ = SourceRef{};
    ReportInternalError(output_, options_.SupportAddress);
    CompileResult result;
    result.Failed = true;
    result.InternalError = true;
    return result;
}

// Tiles and TI bitmaps become labels of the data: a name that cannot be one (a blank, a TAB, a
// point...) is refused here with its name, instead of reaching the assembler as a bad line.
void Build::CheckGraphicsNames() {
    for (int n = 1; n <= MaxFiles; ++n) {
        const ProjectFile& f = project_.File(n);
        if (f.IsFree() || (f.Kind != FileKind::Tile && f.Kind != FileKind::TiBitmap)) continue;
        bool ok = !f.Name.empty() && !std::isdigit(static_cast<unsigned char>(f.Name[0]));
        for (const char c : f.Name)
            ok = ok && (std::isalnum(static_cast<unsigned char>(c)) || c == '_');
        // Each bad name is reported and the loop goes on, so one compile lists them all.
        if (!ok)
            Fail("ERROR: \"" + f.Name + "\" cannot name a " +
                 (f.Kind == FileKind::Tile ? "tile" : "TI bitmap") +
                 " in the program: use letters, digits and _ only, not starting with a digit");
    }
}

// Tiles get light, dark and mask planes; TI bitmaps get light and dark planes only, read from the
// pool slot their Link names.
void Build::AppendGraphicsData() {
    for (int n = 1; n <= MaxFiles; ++n) {
        const ProjectFile& f = project_.File(n);
        if (f.IsFree()) continue;
        if (f.Kind == FileKind::Tile) {
            AppendTilePlane(DataText, f.Name, "_light", f.Tile, LightBit);
            AppendTilePlane(DataText, f.Name, "_dark", f.Tile, DarkBit);
            AppendTilePlane(DataText, f.Name, "_mask", f.Tile, MaskBit);
        } else if (f.Kind == FileKind::TiBitmap) {
            if (f.Link < 1 || f.Link > MaxBitmaps) continue;  // no pool slot: nothing to emit
            const TiBitmapData& bmp = project_.Bitmap(f.Link);
            AppendBitmapPlane(DataText, f.Name, "_light", bmp, LightBit);
            AppendBitmapPlane(DataText, f.Name, "_dark", bmp, DarkBit);
        }
    }
}

// One error line, two notes and the text for status panel 2, the last note and the status naming
// supportAddress.
void ReportInternalError(BuildOutput& output, const std::string& supportAddress) {
    output.Ekle("Internal error..", KindError);
    output.Ekle("   ..please check a more recent version of QOR Studio,", KindNote);
    output.Ekle(" if you have the latest version, send a mail to " + supportAddress, KindNote);
    output.Status(2, "Internal error!! Please send an e-mail to " + supportAddress);
}

CompileResult CompileProject(const qor::Project& project, BuildOutput& output,
                             const CompileOptions& options) {
    // dump wraps output when the mode is on, and Build writes through whichever output dump gives
    // it.
    AsmDump dump(project, output, options.TrackLines);
    Build build(project, dump.Output(), options);
    CompileResult result = build.Run();
    // Called for failed results too; Write returns at once when the mode is off.
    dump.Write(result);
    return result;
}

}  // namespace qor::compiler
