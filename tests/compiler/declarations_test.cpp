// Local and Public declarations, arrays, records and their messages.
#include "TestSupport.h"

namespace qor::compiler::test {
namespace {

TEST(Declarations, ScalarsAndNames) {
    InProcedure f;
    // A Long reserves four bytes of stack; the name is stored in lower case, so the later TOTAL
    // finds it.
    EXPECT_EQ(f.Declare({"Local Total as Long"}), Asm({"sub.l #4,a7"}));
    EXPECT_EQ(f.b.Locals[1].name, "total");
    EXPECT_TRUE(f.b.Locals[1].owned);
    // The only local is at the top of the stack, hence offset 0.
    EXPECT_EQ(f.b.CompileStatement("TOTAL = 5"), Asm({"move.l #5,d1", "move.l d1,0(a7)"}));
    // A String takes 50 bytes.
    EXPECT_EQ(f.Declare({"Local buf as String"}), Asm({"sub.l #50,a7"}));
    // "as" inside a name is part of the name.
    EXPECT_EQ(
        f.Declare({"Local class as Integer", "Local Android as Long", "Local hasAsAs as Integer"}),
        Asm({"sub.l #2,a7", "sub.l #4,a7", "sub.l #2,a7"}));
    // FindLocal ignores case and returns an index below Top when the name is found.
    EXPECT_LT(f.b.FindLocal("CLASS"), f.b.Locals.Top());
    EXPECT_LT(f.b.FindLocal("android"), f.b.Locals.Top());
    // A Boolean takes a whole word so that a7 and the data stay even.
    EXPECT_EQ(f.Declare({"Local flag as Boolean"}), Asm({"sub.l #2,a7"}));
    EXPECT_FALSE(f.b.CompileFailed) << f.out.All();
}

// Outside a routine a Public array emits no code, only data lines.
TEST(Declarations, PublicArrayWordsAndStorage) {
    InProcedure f;
    f.b.InProcedure = false;
    EXPECT_EQ(f.Declare({"Public grid[3,5] as Integer", "Public names[4] as String"}), "");
    // Each dimension gets a word, the last dimension first, then the dimension count; storage is
    // the product times the element size: 3 * 5 * 2 = 30 for grid and 4 * 50 = 200 for names.
    EXPECT_EQ(
        f.b.DataText,
        "grid.dim2\tdc.w\t$0005\r\ngrid.dim1\tdc.w\t$0003\r\ngrid.dim\tdc.w\t$0002\r\n"
        "grid\tds\t30\r\nnames.dim1\tdc.w\t$0004\r\nnames.dim\tdc.w\t$0001\r\nnames\tds\t200\r\n");
    const VarEntry& grid = f.b.Publics[f.b.FindPublic("GRID")];
    EXPECT_TRUE(grid.isArray);
    EXPECT_EQ(grid.dims, 2);
    // size is the element size, 2 for Integer, not the array's byte count.
    EXPECT_EQ(grid.size, 2);
    EXPECT_FALSE(f.b.CompileFailed) << f.out.All();
}

TEST(Declarations, RecordsExpandToFields) {
    InProcedure f;
    f.b.DefineType("Sprite",
                   {"x as Integer", "y as Integer", "action as Integer", "visible as Integer",
                    "frCtr as Integer", "frNo as Integer", "lstAct as Integer"});
    // A record local expands into one two-byte slot per Integer field, seven in all.
    EXPECT_EQ(f.Declare({"Local p as Sprite"}),
              Asm({"sub.l #2,a7", "sub.l #2,a7", "sub.l #2,a7", "sub.l #2,a7", "sub.l #2,a7",
                   "sub.l #2,a7", "sub.l #2,a7"}));
    const char* names[] = {"p.x",     "p.y",    "p.action", "p.visible",
                           "p.frctr", "p.frno", "p.lstact", "p"};
    // Field entries come first as p.<field> in lower case, then an entry for p itself.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(f.b.Locals[i + 1].name, names[i]);
    // The entry for p reserves nothing and keeps the type name as it was defined.
    EXPECT_EQ(f.b.Locals[8].size, 0);
    EXPECT_EQ(f.b.Locals[8].typeName, "Sprite");
}

// A Public inside a procedure or function only warns; compilation still succeeds.
TEST(Declarations, PublicInsideARoutineWarns) {
    InProcedure f;
    f.Declare({"Public score as Integer"});
    EXPECT_TRUE(f.out.Has("Warning: Public declaration in a procedure: score", KindWarning));
    f.b.InProcedure = false;
    f.b.InFunction = true;
    f.Declare({"Public lives as Integer"});
    EXPECT_TRUE(f.out.Has("Warning: Public declaration in a function: lives", KindWarning));
    EXPECT_FALSE(f.b.CompileFailed);
}

TEST(Declarations, Errors) {
    struct Case {
        const char* line;
        const char* message;
        // Most cases run inside a procedure; only the last one turns this off.
        bool inProcedure = true;
    };
    const Case cases[] = {
        {"Public a[n] as Integer", "Non constant term in expression: n"},
        {"Local x Integer", "Expected word : \"as\""},
        {"Local a b as Integer", "Expected word : \"as\""},
        {"Local as Integer", "Missing variable name"},
        {"Local x as", "Error: Type not specified:Local x as"},
        {"Local x as Foo", "Unknown type:Foo"},
        {"Local x as integer", "Unknown type:integer"},
        {"Local Return as Integer", "Unacceptable variable name: return (reserved word)"},
        {"Public a[3 as Integer", "Missing: \"]\"   :Public a[3 as Integer"},
        {"Public a[3]x as Integer", "Syntax error:Public a[3]x as Integer"},
        {"Public big[200,200] as Integer", "ERROR: Array too large: big (at most 32767 bytes)"},
        {"Local big[100,100,10] as Long", "ERROR: Array too large: big (at most 32767 bytes)"},
        {"Public none[0] as Integer", "ERROR: Array dimension must be at least 1: 0"},
        {"Public neg[-5] as Integer", "ERROR: Array dimension must be at least 1: -5"},
        {"Local big[2147483647] as Integer", "ERROR: Array too large: big (at most 32767 bytes)"},
        {"Local big[99999999999999999999] as Long",
         "ERROR: Array too large: big (at most 32767 bytes)"},
        {"Public big[99999999999999999999] as Long",
         "ERROR: Array too large: big (at most 32767 bytes)"},
        {"Local big[-5] as Integer", "ERROR: Array dimension must be at least 1: -5"},
        {"Local big[3, 0] as Integer", "ERROR: Array dimension must be at least 1: 0"},
        {"Local big[16384] as Integer", "ERROR: Array too large: big (at most 32767 bytes)"},
        {"Local x as Integer", "Error: local declaration must be in a procedure or function",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // A fresh build per case keeps one failure from leaking into the next.
        InProcedure f;
        f.b.InProcedure = c.inProcedure;
        f.b.CompileStatement(c.line);
        EXPECT_TRUE(f.b.CompileFailed);
        EXPECT_TRUE(f.out.Has(c.message, KindError)) << f.out.All();
    }
}

// Module preparation: two modules, public duplicates, types and the first-pass errors.
TEST(Modules, PublicsOfTwoModulesAndTypeErrors) {
    Project project;
    AddModule(project, "A", Source({"Public score as Integer", "Procedure MAIN", "score = 3"}));
    AddModule(project, "B", Source({"Public score as Integer"}));
    RecordingOutput out;
    const CompileResult r = CompileProject(project, out);
    ASSERT_FALSE(r.Failed) << out.All();
    // Each module declaring score gets its own storage, so the line is found a second time after
    // the first.
    const auto first = r.Text.find("score\tds\t2\r\n");
    EXPECT_NE(r.Text.find("score\tds\t2\r\n", first + 1), std::string::npos);
    // The assignment in module A stores to score by name.
    EXPECT_NE(r.Text.find("\tmove.w\td1,score\r\n"), std::string::npos);

    struct Case {
        const char* source;
        const char* message;
    };
    const Case cases[] = {
        {"Type Point\r\nx as Integer\r\n", "ERROR:Type without EndType"},
        {"Type Node\r\nnext as Node\r\nEndType\r\n",
         "ERROR:Circular dependencies between types:Node & Node"},
        {"Type T\r\nx as Integer\r\nEndType\r\n",
         "ERROR: Type declaration in a procedure of function"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        Project p;
        // Each source follows Procedure MAIN, so the third case fails only because Type appears
        // inside a routine.
        AddModule(p, "M", std::string("Procedure MAIN\r\n") + c.source);
        RecordingOutput o;
        EXPECT_TRUE(CompileProject(p, o).Failed);
        EXPECT_TRUE(o.Has(c.message, KindError)) << o.All();
    }
}

// A project entry of kind Sprite named hero can be used as a record type.
TEST(Modules, SpriteEntriesDefineTypesAndLinesAfterARoutineBelongToIt) {
    Project project;
    const int s = project.FreeEntry();
    project.File(s).Name = "hero";
    project.File(s).Kind = FileKind::Sprite;
    AddModule(project, "M",
              Source({"Procedure MAIN", "Local h as hero", "h.frNo = 2", "Procedure Q",
                      "Local n as Integer", "Public late as Integer", "n = 4"}));
    RecordingOutput out;
    const CompileResult r = CompileProject(project, out);
    ASSERT_FALSE(r.Failed) << out.All();
    // The store of 2 into h.frNo lands at 2(a7).
    EXPECT_NE(r.Text.find("\tmove.w\t#2,d1\r\n\tmove.w\td1,2(a7)\r\n"), std::string::npos);
    EXPECT_TRUE(out.Has("Warning: Public declaration in a procedure: late", KindWarning));
    // Lines after Procedure Q belong to Q: it reserves two bytes for n, stores 4 at 0(a7), frees
    // the two bytes and returns, and the Public line in between adds no code there.
    EXPECT_NE(r.Text.find("Q:\r\n\tsub.l\t#2,a7\r\n\tmove.w\t#4,d1\r\n\tmove.w\td1,0(a7)\r\n\tadd."
                          "l\t#2,a7\r\n\trts\r\n"),
              std::string::npos);
}

}  // namespace
}  // namespace qor::compiler::test
