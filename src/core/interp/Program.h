// The program tree the interpreter walks: types, variables, expressions, conditions, statements
// and routines, with every name already bound to its variable or routine.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qor::interp {

// Base types; Record types are numbered in Program::types.
enum class Base { None, LI, Integer, Long, String, Boolean, Record };

struct Type {
    Base base = Base::None;
    int record = -1;  // index in Program::types when base is Record
    bool operator==(const Type&) const = default;
};

struct Field {
    std::string name;
    Type type;
};

struct RecordType {
    std::string name;
    std::vector<Field> fields;
};

// A variable of a routine (slot in its frame) or of the program (slot in the globals).
struct Variable {
    std::string name;
    Type type;
    bool global = false;
    int slot = 0;
    int dims = 0;            // 0 for scalars and records
    std::vector<int> sizes;  // a Public array's dimension sizes (constants)
};

struct Expr;
using ExprPtr = std::unique_ptr<Expr>;

// A place: a variable, an element of it, and a path of record fields below that.
struct Ref {
    const Variable* var = nullptr;
    std::vector<ExprPtr> indices;
    std::vector<int> fields;
    Type type;  // type of the place itself
};

enum class Builtin {
    None,
    Locate,
    Line,
    Wait,
    Message,
    Font,
    WaitKey,
    Clear,
    ClearAll,
    ContrastUp,
    ContrastDown,
    DrawPixel,
    Silent,
    Left,
    Right,
    Mid,
    ValInt,
    ValLong,
    Len,
    GetKey,
    Rand,
    Random,
    AbsInt,
    GetPixel,
    Chr,
    InputString,
    NotModelled,
};

struct Routine;

struct Expr {
    enum class Kind { Number, Text, Place, Call, Binary, Concat } kind = Kind::Number;
    Type type;           // the expression's type by the language's rules (LI for literals)
    int64_t number = 0;  // Number
    std::string text;    // Text: the literal's characters
    Ref place;           // Place
    const Routine* routine = nullptr;  // Call
    char op = 0;                       // Binary: + - * /
    std::vector<ExprPtr> args;  // Call arguments as written; Binary left, right; Concat pieces
};

struct Condition;
using ConditionPtr = std::unique_ptr<Condition>;

struct Condition {
    enum class Kind { Or, And, Not, Compare, Key } kind = Kind::Compare;
    std::vector<ConditionPtr> parts;  // Or, And, Not (one part)
    std::string op;                   // Compare: = <> < > <= >=
    ExprPtr left, right;
    Type type;  // Compare: the type both sides are taken as
};

struct Statement;
using Block = std::vector<std::unique_ptr<Statement>>;

struct Statement {
    enum class Kind {
        Nothing,
        DeclareArray,
        Assign,
        Call,
        If,
        Do,
        For,
        Return,
        End
    } kind = Kind::Nothing;
    std::string module;
    int line = 0;
    Ref target;                            // Assign, For (the variable), DeclareArray
    ExprPtr value;                         // Assign right side, For start, Return value
    std::vector<ExprPtr> dims;             // DeclareArray
    const Routine* routine = nullptr;      // Call
    std::vector<ExprPtr> args;             // Call
    std::vector<ConditionPtr> conditions;  // If: one per branch; Do: the While condition
    std::vector<Block> blocks;             // If: one per branch, then Else; Do, For: the body
    bool hasElse = false;
    bool testFirst = false;  // Do While ... Loop
    ExprPtr end, step;       // For
};

struct Routine {
    std::string name;
    bool function = false;
    bool main = false;
    Builtin builtin = Builtin::None;
    std::vector<Variable*> params;  // in declaration order
    Type result;
    std::vector<std::unique_ptr<Variable>> locals;  // params first
    Block body;
    std::string module;
    int line = 0;
};

struct Program {
    std::vector<RecordType> types;
    std::vector<std::unique_ptr<Variable>> globals;
    std::vector<std::unique_ptr<Routine>> routines;
    const Routine* main = nullptr;
};

}  // namespace qor::interp
