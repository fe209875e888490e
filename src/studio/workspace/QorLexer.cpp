// QOR-Basic colouring: styles each line from its start, so a literal or comment never leaks over.
#include "studio/workspace/QorLexer.h"

#include <Qsci/qsciscintilla.h>

#include <QColor>
#include <QFont>

namespace qor::studio {

namespace {

// Keep in step with the built-in tip entries of TipTable.
constexpr const char* kGroup0 =
    "Return as Procedure Function Local Public If Then ElseIf Else EndIf Quit For To Step Next "
    "ExitFor Do Loop While Type EndType EndLoop ExitLoop";
constexpr const char* kGroup1 =
    "MAIN Integer Float Long String Boolean Byte And Or Xor Not True False Locate Line Font "
    "MapSprites ContrastUp ContrastDown GrayOn GrayOff DarkPlane LightPlane Wait Rand Random "
    "Message WaitKey GetKey Clear ClearAll Input Left Right Mid ValInt ValLong Len AbsInt Chr "
    "Sprite Tile Map PutTile PutBitmap DrawBitmap DrawPixel GetPixel ReverseScreen "
    "ReverseScreenLight ReverseScreenDark DisableInterrupts RestoreInterrupts KEY89_UP KEY89_DOWN "
    "KEY89_LEFT KEY89_RIGHT KEY89_DIAMOND KEY89_ALPHA KEY89_2ND KEY89_SHIFT KEY89_ESC KEY89_ENTER "
    "KEY89_CLEAR KEY92_2ND KEY92_DIAMOND KEY92_SHIFT KEY92_HAND KEY92_LEFT KEY92_UP KEY92_RIGHT "
    "KEY92_DOWN KEY92_ESC KEY92_ENTER2";

QSet<QString> WordSet(const char* words) {
    QSet<QString> set;
    for (const QString& w : QString::fromLatin1(words).split(' ', Qt::SkipEmptyParts))
        set.insert(w.toLower());
    return set;
}

bool IsWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

QorLexer::QorLexer(QObject* parent)
    : QsciLexerCustom(parent), group0_(WordSet(kGroup0)), group1_(WordSet(kGroup1)) {
    QFont mono(QStringLiteral("Monospace"), 10);
    mono.setStyleHint(QFont::TypeWriter);
    setDefaultFont(mono);
    for (int s = Default; s <= BuiltIn; ++s) setFont(mono, s);
    QFont italic = mono;
    italic.setItalic(true);
    setColor(QColor(0, 0, 0), Default);
    setColor(QColor(0, 120, 0), Comment);
    setFont(italic, Comment);
    setColor(QColor(180, 0, 0), String);
    setColor(QColor(0, 0, 180), Keyword);
    setColor(QColor(100, 0, 140), BuiltIn);
}

QString QorLexer::description(int style) const {
    switch (style) {
        case Default:
            return QStringLiteral("Default");
        case Comment:
            return QStringLiteral("Comment");
        case String:
            return QStringLiteral("String");
        case Keyword:
            return QStringLiteral("Keyword");
        case BuiltIn:
            return QStringLiteral("Built-in");
        default:
            return {};
    }
}

const char* QorLexer::keywords(int set) const {
    if (set == 1) return kGroup0;
    if (set == 2) return kGroup1;
    return nullptr;
}

QorLexer::Style QorLexer::wordStyle(const QString& word) const {
    const QString w = word.toLower();
    if (group0_.contains(w)) return Keyword;
    if (group1_.contains(w)) return BuiltIn;
    return Default;
}

void QorLexer::styleText(int start, int end) {
    QsciScintilla* ed = editor();
    if (!ed || end <= start) return;
    // The editor writes a terminating zero after the range.
    QByteArray bytes(end - start + 1, '\0');
    ed->SendScintilla(QsciScintilla::SCI_GETTEXTRANGE, start, end, bytes.data());
    bytes.chop(1);
    startStyling(start);
    int i = 0;
    const int n = bytes.size();
    while (i < n) {
        const char c = bytes[i];
        int len = 1;
        Style style = Default;
        if (c == '\'') {
            while (i + len < n && bytes[i + len] != '\r' && bytes[i + len] != '\n') ++len;
            style = Comment;
        } else if (c == '"') {
            while (i + len < n && bytes[i + len] != '"' && bytes[i + len] != '\n') ++len;
            if (i + len < n && bytes[i + len] == '"') ++len;
            style = String;
        } else if (IsWordChar(c)) {
            while (i + len < n && IsWordChar(bytes[i + len])) ++len;
            style = wordStyle(QString::fromLatin1(bytes.constData() + i, len));
        }
        setStyling(len, style);
        i += len;
    }
}

}  // namespace qor::studio
