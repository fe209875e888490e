// A small recursive-descent reader of breakpoint conditions.
#include "debug/Condition.h"

#include <cctype>
#include <optional>
#include <vector>

namespace qor::debug {
namespace {

// For Number, text is the digits as written and number their value; for Text, text is the content
// with quotes removed; for the rest, only text counts.
struct Token {
    enum Kind { Number, Text, Name, Operator, And, Or, Not, End } kind = End;
    std::string text;
    int64_t number = 0;
};

// '.' and '@' continue a name, so a field path such as a.b reads as one Name token.
bool IsNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '@';
}

// Only word is lowered, so keyword must be given in lower case; "AND", "And" and "and" all match
// "and".
bool Keyword(const std::string& word, const char* keyword) {
    if (word.size() != std::char_traits<char>::length(keyword)) return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(word[i])) != keyword[i]) return false;
    return true;
}

// Cuts the text into tokens; false with a message on a character that starts none.
bool Tokenize(const std::string& s, std::vector<Token>& tokens, std::string& error) {
    std::size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                   (c == '-' && i + 1 < s.size() &&
                    std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
            std::size_t end = i + 1;
            while (end < s.size() && std::isdigit(static_cast<unsigned char>(s[end]))) ++end;
            Token t{Token::Number, s.substr(i, end - i)};
            t.number = std::stoll(t.text);
            tokens.push_back(t);
            i = end;
        } else if (c == '"') {
            std::string text;
            std::size_t end = i + 1;
            // Two quotes in a row stand for one quote, so "say ""hi""" gives the text say "hi".
            for (; end < s.size(); ++end) {
                if (s[end] != '"') {
                    text += s[end];
                } else if (end + 1 < s.size() && s[end + 1] == '"') {  // "" inside a text
                    text += '"';
                    ++end;
                } else {
                    break;
                }
            }
            // The loop ran out without meeting a closing quote.
            if (end >= s.size()) return error = "missing closing quote", false;
            tokens.push_back({Token::Text, text});
            i = end + 1;
        } else if (c == '<' || c == '>' || c == '=') {
            std::string op(1, c);
            // This takes <=, >=, <> and also ==, which Comparison later refuses as an unknown
            // comparison; "=<" reads as "=" followed by "<".
            if (i + 1 < s.size() && (s[i + 1] == '=' || (c == '<' && s[i + 1] == '>')))
                op += s[i + 1];
            tokens.push_back({Token::Operator, op});
            i += op.size();
        } else if (IsNameChar(c)) {
            std::size_t end = i;
            // An index in brackets is taken whole up to the first ']', spaces included, so a[i +
            // 1] is one Name handed to the lookup as written.
            while (end < s.size() && (IsNameChar(s[end]) || s[end] == '[')) {
                if (s[end] == '[') {
                    const std::size_t close = s.find(']', end);
                    if (close == std::string::npos) return error = "missing ]", false;
                    end = close + 1;
                } else {
                    ++end;
                }
            }
            const std::string word = s.substr(i, end - i);
            Token t{Token::Name, word};
            if (Keyword(word, "and")) t.kind = Token::And;
            if (Keyword(word, "or")) t.kind = Token::Or;
            if (Keyword(word, "not")) t.kind = Token::Not;
            tokens.push_back(t);
            i = end;
        } else {
            return error = std::string("unexpected ") + c, false;
        }
    }
    // The End token at the close lets Peek and Operand read tokens_[at_] without ever running past
    // the vector.
    tokens.push_back({Token::End, ""});
    return true;
}

class Reader {
public:
    Reader(std::vector<Token> tokens, const ValueLookup& lookup)
        : tokens_(std::move(tokens)), lookup_(lookup) {}

    // Or has the lowest precedence, and both sides are always evaluated: an error on the right
    // fails the condition even when the left is already true.
    std::optional<bool> Condition() {
        auto left = Term();
        while (left && Peek().kind == Token::Or) {
            ++at_;
            const auto right = Term();
            if (!right) return std::nullopt;
            left = *left || *right;
        }
        return left;
    }
    bool AtEnd() const { return tokens_[at_].kind == Token::End; }
    const std::string& Error() const { return error_; }
    // Only the first message is kept, so the innermost failure is the one reported.
    std::optional<bool> Fail(const std::string& message) {
        if (error_.empty()) error_ = message;
        return std::nullopt;
    }

private:
    const Token& Peek() const { return tokens_[at_]; }

    // Term groups the And chains inside Condition's Or chain, which makes And bind tighter: "a Or
    // b And c" is a Or (b And c).
    std::optional<bool> Term() {
        auto left = Comparison();
        while (left && Peek().kind == Token::And) {
            ++at_;
            const auto right = Comparison();
            if (!right) return std::nullopt;
            left = *left && *right;
        }
        return left;
    }

    std::optional<bool> Comparison() {
        // Not covers a whole comparison: "Not x = 1" means Not (x = 1), and "Not Not x" is
        // allowed.
        if (Peek().kind == Token::Not) {
            ++at_;
            const auto inner = Comparison();
            if (!inner) return std::nullopt;
            return !*inner;
        }
        Value left;
        if (!Operand(left)) return std::nullopt;
        // A lone operand is a condition only when it is a number, true when nonzero: with done 0,
        // "Not done" holds.
        if (Peek().kind != Token::Operator) {
            if (!left.numeric) return Fail("a text is not a condition: compare it");
            return left.number != 0;
        }
        const std::string op = tokens_[at_++].text;
        Value right;
        if (!Operand(right)) return std::nullopt;
        if (left.numeric != right.numeric) return Fail("cannot compare a number with a text");
        // order is -1, 0 or 1 for numbers; for texts it is a byte-wise compare() whose sign alone
        // is tested, so "B" < "a".
        const int order = left.numeric
                              ? (left.number < right.number ? -1 : left.number > right.number)
                              : left.bytes.compare(right.bytes);
        if (op == "=") return order == 0;
        if (op == "<>") return order != 0;
        if (op == "<") return order < 0;
        if (op == ">") return order > 0;
        if (op == "<=") return order <= 0;
        if (op == ">=") return order >= 0;
        // Reached only by an operator the tokenizer makes but no branch above takes, such as ==.
        return Fail("unknown comparison " + op);
    }

    bool Operand(Value& v) {
        const Token t = tokens_[at_];
        switch (t.kind) {
            case Token::Number:
                ++at_;
                v.numeric = true;
                v.number = t.number;
                return true;
            case Token::Text:
                ++at_;
                v.bytes = t.text;
                return true;
            case Token::Name: {
                ++at_;
                std::string error;
                if (!lookup_(t.text, v, error)) return Fail(error), false;
                // A value with no children that is not numeric passes only when its type is empty
                // or "String".
                if (!v.numeric && v.children.empty() && !v.type.empty() && v.type != "String")
                    return Fail(t.text + " cannot be compared"), false;
                // Records and arrays, which come back with children, cannot be compared as a
                // whole.
                if (!v.children.empty()) return Fail(t.text + " is not a single value"), false;
                return true;
            }
            case Token::End:
                return Fail("the condition ends too soon"), false;
            default:
                // For example "= 3" or "x And Or y" fail here, naming the token found where a
                // value was expected.
                return Fail("expected a value before " + t.text), false;
        }
    }

    std::vector<Token> tokens_;
    std::size_t at_ = 0;
    // Held by reference, so the lookup must outlive the reader; EvaluateCondition keeps it alive
    // for the whole call.
    const ValueLookup& lookup_;
    std::string error_;
};

}  // namespace

// Three stages: tokenizing, parsing and the check that nothing is left over; ok stays false with
// error set when any of them fails. For "x > 10 5", x > 10 parses, then 5 remains, giving
// "unexpected text after the condition".
ConditionResult EvaluateCondition(const std::string& condition, const ValueLookup& lookup) {
    ConditionResult r;
    std::vector<Token> tokens;
    if (!Tokenize(condition, tokens, r.error)) return r;
    Reader reader(std::move(tokens), lookup);
    const auto holds = reader.Condition();
    if (!holds) {
        r.error = reader.Error();
        return r;
    }
    if (!reader.AtEnd()) {
        r.error = "unexpected text after the condition";
        return r;
    }
    r.ok = true;
    r.holds = *holds;
    return r;
}

}  // namespace qor::debug
