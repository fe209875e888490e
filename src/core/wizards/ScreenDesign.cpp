// The screen design window's reading of a module and of its display statements.
#include "core/wizards/ScreenDesign.h"

#include <algorithm>
#include <charconv>

#include "core/compiler/Scanning.h"
#include "core/graphics/PortDrawing.h"

namespace qor::wizards {

namespace {

using compiler::EqualsIgnoreCase;

// The statement of a line: leading blanks and TABs skipped, cut at an apostrophe outside quotes.
std::string_view StatementOf(std::string_view line) {
    size_t start = 0;
    while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
    bool quoted = false;
    size_t end = start;
    for (; end < line.size(); ++end) {
        if (line[end] == '"')
            quoted = !quoted;
        else if (line[end] == '\'' && !quoted)
            break;
    }
    return line.substr(start, end - start);
}

std::string_view FirstWordOf(std::string_view statement) {
    return statement.substr(0, compiler::WordEnd(statement, 0));
}

bool IsDisplayStatement(std::string_view word) {
    for (const char* name : {"Locate", "Line", "Message", "PutTile", "DrawBitmap", "Font"})
        if (word == name) return true;
    return false;
}

// Digits with no leading zero (or "0"): a factor written as the decimal text of its own value.
bool IsDecimalText(std::string_view factor) {
    if (factor.empty() || factor.size() > 9) return false;
    for (char c : factor)
        if (c < '0' || c > '9') return false;
    return factor == "0" || factor[0] != '0';
}

// Top-level pieces of text split by next(); each piece after the first loses its operator.
template <typename Next>
std::vector<std::string_view> Pieces(std::string_view text, Next next) {
    std::vector<std::string_view> pieces;
    size_t start = 0;
    while (start <= text.size()) {
        // Search after the first character (an operator or a term's own first character), but
        // from a "(" so that the group is counted as one.
        const size_t from = start < text.size() && text[start] == '(' ? start : start + 1;
        const size_t end = from > text.size() ? text.size() : next(text, from);
        pieces.push_back(text.substr(start, end - start));
        if (end >= text.size()) break;
        start = end + 1;
    }
    return pieces;
}

int NumberOf(const std::string& r) {
    int v = 1;
    std::from_chars(r.data(), r.data() + r.size(), v);
    return v;
}

}  // namespace

std::vector<std::string> DisplayStatements(std::string_view text, int caretLine) {
    std::vector<std::string_view> collected;
    int count = 0;
    for (size_t start = 0; start <= text.size(); ++count) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view statement = StatementOf(text.substr(start, end - start));
        const std::string_view word = FirstWordOf(statement);
        const bool header =
            EqualsIgnoreCase(word, "Procedure") || EqualsIgnoreCase(word, "Function");
        // The header on the caret's own line opens the routine around the caret.
        if (header && count <= caretLine) collected.clear();
        collected.push_back(statement);
        if (header && count > caretLine) break;
        if (end >= text.size()) break;
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    std::vector<std::string> list;
    for (std::string_view s : collected)
        if (IsDisplayStatement(FirstWordOf(s))) list.emplace_back(s);
    return list;
}

// A sign in front of the whole argument belongs to its first term; the "0" put in front of it
// for the split is not the user's and is never taken as the constant.
std::string DonneConstantInExpr(std::string_view argument) {
    std::string a = compiler::StripBlanks(argument);
    const bool inserted = !a.empty() && (a[0] == '+' || a[0] == '-');
    const bool negative = inserted && a[0] == '-';
    if (inserted) a = "0" + a;
    std::vector<std::string> found;
    const auto terms = Pieces(a, compiler::NextAddSub);
    for (size_t t = inserted ? 1 : 0; t < terms.size(); ++t) {
        const auto factors = Pieces(terms[t], compiler::NextMulDiv);
        if (factors.size() != 1 || !IsDecimalText(factors[0])) continue;
        const bool signedFirst = negative && t == 1 && factors[0] != "0";
        found.push_back((signedFirst ? "-" : "") + std::string(factors[0]));
    }
    if (found.empty()) return NoConstantWarning;
    if (found.size() > 1) return MultipleConstantsWarning;
    return found.front();
}

std::string DonneStringInExpr(std::string_view argument) {
    const std::string a = compiler::StripBlanks(argument);
    std::string out;
    size_t start = 0;
    while (start < a.size()) {
        size_t end = compiler::NextAmpersand(a, start);
        const std::string_view part = std::string_view(a).substr(start, end - start);
        if (!part.empty() && part[0] == '"') {
            const size_t close = part.find('"', 1);
            out += part.substr(
                1, close == std::string_view::npos ? std::string_view::npos : close - 1);
        } else {
            out += UnknownTextGlyph;
        }
        start = end + 1;
    }
    return out;
}

DesignItem PlanDesignItem(const Project& project, std::string_view statement, bool ti89) {
    DesignItem item;
    item.statement = std::string(statement);
    const std::string word(FirstWordOf(statement));
    const size_t restStart = compiler::SkipBlanks(statement, word.size());
    std::vector<std::string> args;
    for (size_t start = restStart; start <= statement.size();) {
        const size_t comma = statement.find(',', start);
        const size_t end = comma == std::string_view::npos ? statement.size() : comma;
        args.emplace_back(statement.substr(start, end - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    const auto arg = [&](size_t i) { return i < args.size() ? args[i] : std::string(); };
    const auto number = [&](const char* name, size_t i) {
        const std::string r = DonneConstantInExpr(arg(i));
        const bool warning = r.rfind("WRN:", 0) == 0;
        item.labels.push_back({name, warning ? r.substr(4) : r, warning});
        return warning ? 1 : NumberOf(r);
    };
    const auto named = [&](size_t i, FileKind kind, const char* label, const char* missing) {
        // Blanks after the comma are the usual style, so they are trimmed as well as trailing ones.
        const std::string name = compiler::Trim(arg(i));
        for (int n = 1; n <= MaxFiles; ++n) {
            const ProjectFile& e = project.File(n);
            if (e.Kind == kind && e.Name == name) {
                item.labels.push_back({label, name, false});
                return n;
            }
        }
        item.labels.push_back({label, missing + name, true});
        return 0;
    };
    if (word == "Locate") {
        item.x = number("X:", 0);
        item.y = number("Y:", 1);
        item.text = DonneStringInExpr(arg(2));
        item.labels.push_back({"Str:", item.text, false});
        item.attribute = number("Atr:", 3);
        item.draw = DesignDraw::Text;
    } else if (word == "Message") {
        item.text = DonneStringInExpr(arg(0));
        item.labels.push_back({"Str:", item.text, false});
        item.x = 1;
        item.y = ti89 ? 94 : 122;
        item.font = 0;
        item.draw = DesignDraw::Message;
    } else if (word == "Line") {
        item.x = number("X1:", 0);
        item.y = number("Y1:", 1);
        item.x2 = number("X2:", 2);
        item.y2 = number("Y2:", 3);
        item.attribute = number("Atr:", 4);
        item.draw = DesignDraw::Line;
    } else if (word == "Font") {
        item.font = number("FntNo:", 0);
        item.draw = DesignDraw::Font;
    } else if (word == "PutTile") {
        item.x = number("X:", 0);
        item.y = number("Y:", 1);
        item.entry = named(2, FileKind::Tile, "Tile:", "Unable to find tile:");
        if (item.entry != 0) item.draw = DesignDraw::Tile;
    } else if (word == "DrawBitmap") {
        item.entry = named(0, FileKind::TiBitmap, "TiBitmap:", "Unable to find bitmap:");
        if (item.entry != 0) item.draw = DesignDraw::Bitmap;
    }
    return item;
}

namespace {

// Puts one calculator pixel on the preview layer: mode 0 clears it, 1 sets it, 2 inverts what is
// shown there.
void PreviewPortPixel(graphics::ScreenPicture& picture, int x, int y, int mode) {
    const int gx = x + 1, gy = y + 1;
    if (!picture.Visible(gx, gy)) return;
    int16_t shown = picture.PreviewAt(gx, gy);
    if (shown == graphics::ScreenPicture::kNoPreview) shown = picture.At(gx, gy);
    const bool on = mode == 1 || (mode == 2 && shown != ColorBlack);
    picture.PreviewPixel(gx, gy, on ? ColorBlack : ColorWhite);
}

}  // namespace

// FontSetSys ignores a number it has no font for.
int FontAfter(const DesignItem& item, int font) {
    return item.draw == DesignDraw::Font && graphics::FontByNumber(item.font) ? item.font : font;
}

void DrawDesignItem(graphics::ScreenPicture& picture, const Project& project,
                    const DesignItem& item, int& font) {
    const auto put = [&picture](int x, int y, int mode) { PreviewPortPixel(picture, x, y, mode); };
    switch (item.draw) {
        case DesignDraw::Text:
            if (const graphics::FontTable* table = graphics::FontByNumber(font))
                graphics::PortText(*table, item.x, item.y, item.text, item.attribute, 239, put);
            break;
        case DesignDraw::Message:
            graphics::PortHelpMessage(picture.Width(), picture.Height(), item.text, put);
            break;
        case DesignDraw::Line:
            graphics::PortLine(item.x, item.y, item.x2, item.y2, item.attribute, put);
            break;
        case DesignDraw::Tile: {
            // The tile's mask keeps what is under its transparent pixels.
            const TileData& tile = project.File(item.entry).Tile;
            const int size = std::clamp<int>(tile.size, 0, TileGrid);
            for (int i = 0; i < size; ++i)
                for (int j = 0; j < size; ++j)
                    if (tile.At(i, j) != ColorEmpty)
                        picture.PreviewPixel(item.x + 1 + i, item.y + 1 + j, tile.At(i, j));
            break;
        }
        case DesignDraw::Bitmap:
            picture.PutBitmap(project.Bitmap(project.File(item.entry).Link), 1, 1);
            break;
        case DesignDraw::Font:
            font = FontAfter(item, font);
            break;
        case DesignDraw::Nothing:
            break;
    }
}

}  // namespace qor::wizards
