// The built-in routines: registration, the exact text of the calls, and every line one that our
// assembler encodes and GNU as takes.
#include <gtest/gtest.h>

#include "LineCheck.h"
#include "TestBuild.h"

namespace qor::librarytest {
namespace {

// Checks the built-in routines through a compiler::Build. RegisterBuiltIns fills the procedure and
// function tables, and LibraryBuild::Code returns the assembly text emitted for one built-in name.
// The array lists all 36 built-ins in the order registration tables them, so in the first test an
// index into it decides which table an entry belongs to. Several tests call Code twice on one
// build to show two things: label numbers advance with each call, while declarations in DataText
// and Publics are made once. The last test assembles every built-in's text together with GNU as.
const char* const AllBuiltIns[] = {"Locate",
                                   "Line",
                                   "SaveScreen",
                                   "RestoreScreen",
                                   "ContrastUp",
                                   "ContrastDown",
                                   "Wait",
                                   "Message",
                                   "Font",
                                   "WaitKey",
                                   "GrayOn",
                                   "GrayOff",
                                   "DarkPlane",
                                   "LightPlane",
                                   "Clear",
                                   "ClearAll",
                                   "Left",
                                   "Right",
                                   "Mid",
                                   "ValInt",
                                   "ValLong",
                                   "Len",
                                   "GetKey",
                                   "Rand",
                                   "Random",
                                   "AbsInt",
                                   "GetPixel",
                                   "DrawPixel",
                                   "ReverseScreen",
                                   "ReverseScreenLight",
                                   "ReverseScreenDark",
                                   "Chr",
                                   "InputString",
                                   "ReadKeys",
                                   "DisableInterrupts",
                                   "RestoreInterrupts"};

// The two automation entries are registered as built-in procedures after the 36 routines. The
// Module entry adds nothing to either table, as the counts of 25 and 13 show.
TEST(RegisterBuiltIns, TablesInOrderAllBuiltInAutomationEntriesToo) {
    Project project;
    AddEntry(project, "ScreenInit", "AutomationInit");
    AddEntry(project, "ScreenRender", "AutomationRender");
    AddEntry(project, "Level1", "Module");
    RecordingOutput out;
    compiler::Build b(project, out);
    library::RegisterBuiltIns(b);
    // Registration must print nothing; any line it prints is shown with the failure.
    ASSERT_EQ(out.lines.size(), 0u) << out.All();

    // 16 procedures, 11 functions, 5 procedures, 2 functions, 3 procedures.
    std::vector<std::string> procedures, functions;
    int p = 0, f = 0;
    for (int k = 0; k < 36; ++k) {
        // Indices 16 to 26 (Left to GetPixel) and 31 to 32 (Chr, InputString) are functions, 13 in
        // all. The other 23 indices are procedures, and with the two automation entries they make
        // the 25 checked below.
        const bool isFunction = (k >= 16 && k < 27) || (k >= 31 && k < 33);
        (isFunction ? functions : procedures).push_back(AllBuiltIns[k]);
    }
    ASSERT_EQ(b.ProcedureTable.Count(), 23 + 2);
    ASSERT_EQ(b.FunctionTable.Count(), 13);
    // Both tables are indexed from 1, so p and f are incremented before use. Names are stored with
    // a trailing colon, the same form Code takes.
    for (const std::string& name : procedures) {
        SCOPED_TRACE(name);
        ++p;
        EXPECT_EQ(b.ProcedureTable[p].name, name + ":");
        EXPECT_TRUE(b.ProcedureTable[p].builtIn);
    }
    for (const std::string& name : functions) {
        SCOPED_TRACE(name);
        ++f;
        EXPECT_EQ(b.FunctionTable[f].name, name + ":");
        EXPECT_TRUE(b.FunctionTable[f].builtIn);
    }
    // The automation entries follow the 23 built-in procedures at slots 24 and 25 and take no
    // parameters.
    EXPECT_EQ(b.ProcedureTable[24].name, "ScreenInit:");
    EXPECT_EQ(b.ProcedureTable[25].name, "ScreenRender:");
    for (int k : {24, 25}) {
        EXPECT_TRUE(b.ProcedureTable[k].builtIn);
        EXPECT_EQ(b.ProcedureTable[k].ParamCount(), 0);
    }
    // Signatures reach the parser verbatim: a few parameter lists.
    EXPECT_EQ(b.ProcedureTable[1].ParamCount(), 4);  // Locate
    // Counting from 1, Wait is the seventh procedure and GetKey the seventh function (Left, Right,
    // Mid, ValInt, ValLong, Len, GetKey).
    EXPECT_EQ(b.ProcedureTable[7].ParamCount(), 1);  // Wait
    EXPECT_EQ(b.ProcedureTable[7].params[0].typeName, "Long");
    EXPECT_EQ(b.FunctionTable[3].ParamCount(), 3);  // Mid
    EXPECT_EQ(b.FunctionTable[3].result.typeName, "String");
    EXPECT_EQ(b.FunctionTable[7].ParamCount(), 0);  // GetKey
}

// Most built-ins are a single tab-separated ROM_CALL or bsr line. Lookup is case-sensitive, so
// "locate:" and an unknown name both give empty text.
TEST(BuiltInCode, SystemCallsAndLibraryCallsAreOneLine) {
    LibraryBuild t(EmptyProject());
    const struct {
        const char* name;
        std::string code;
    } cases[] = {
        {"Locate:", "\tROM_CALL\tDrawStr\r\n"},
        {"Line:", "\tROM_CALL\tDrawLine\r\n"},
        {"Font:", "\tROM_CALL\tFontSetSys\r\n"},
        {"GetPixel:", "\tROM_CALL\tGetPix\r\n"},
        {"DrawPixel:", "\tROM_CALL\tDrawPix\r\n"},
        {"Message:", "\tROM_CALL\tST_helpMsg\r\n"},
        {"WaitKey:", "\tROM_CALL\tngetchx\r\n"},
        {"GetKey:", "\tROM_CALL\tngetchx\r\n"},
        {"Clear:", "\tROM_CALL\tScreenClear\r\n"},
        {"GrayOn:", "\tbsr\tGrayOn\r\n"},
        {"GrayOff:", "\tbsr\tGrayOff\r\n"},
        {"Rand:", "\tbsr\trand\r\n"},
        {"locate:", ""},
        {"NoSuchThing:", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(t.Code(c.name), c.code);
    }
}

// SaveScreen and the following RestoreScreen form a pair. SaveScreen pushes the registers, keeps a
// 3840-byte HeapAllocPtr block in d4 and leaves one long on the stack. RestoreScreen frees that
// block, drops the long with addq #4, pops the registers and returns. If the allocation fails, the
// beq goes straight to the skip label. That label's number comes from a counter, so the first
// RestoreScreen gets nomem1, matching SaveScreen's beq, and a second one gets nomem2.
TEST(BuiltInCode, SaveAndRestoreScreenNumberTheirEndLabels) {
    LibraryBuild t(EmptyProject());
    const std::string save =
        "\tmovem.l d3-d7/a2-a6,-(a7)\r\n\tpea.l 3840\r\n\tROM_CALL HeapAllocPtr\r\n"
        "\tmove.l a0,d4\r\n\ttst.l d4\r\n\tbeq nomem1\r\n\tmove.l #3840,(a7)\r\n"
        "\tpea.l $4C00\r\n\tmove.l d4,-(a7)\r\n\tROM_CALL memcpy\r\n\tlea.l 12(a7),a7\r\n\r\n";
    EXPECT_EQ(t.Code("SaveScreen:"), save);
    // memcpy's arguments are pushed last-first, so the restore copies 3840 bytes from the d4 block
    // to $4C00, which reverses the save's copy.
    auto restore = [](const char* label) {
        return std::string(
                   "\r\n\tpea.l 3840\r\n\tmove.l d4,-(a7)\r\n\tpea.l $4C00\r\n\tROM_CALL memcpy\r\n"
                   "\taddq.l #8,a7\r\n\tmove.l d4,(a7)\r\n\tROM_CALL HeapFreePtr\r\n") +
               label + ":\r\n\taddq.l #4,a7\r\n\tmovem.l (a7)+,d3-d7/a2-a6\r\n\trts\r\n";
    };
    EXPECT_EQ(t.Code("RestoreScreen:"), restore("nomem1"));
    EXPECT_EQ(t.Code("RestoreScreen:"), restore("nomem2"));
}

// Each Wait gets its own loop label from the build's counter: _sysloop1 for the first call and
// _sysloop2 for the second.
TEST(BuiltInCode, TwoWaitsUseTwoLoopLabels) {
    LibraryBuild t(EmptyProject());
    auto wait = [](const char* label) {
        return Asm({"move.w #6,-(a7)", "ROM_CALL OSFreeTimer", "add.l #2,a7", "move.w #6,-(a7)",
                    "ROM_CALL OSRegisterTimer", "add.l #2,a7", std::string(label) + ":",
                    "move.w #6,-(a7)", "ROM_CALL OSTimerExpired", "add.l #2,a7", "cmp.w #1,d0",
                    std::string("bne ") + label});
    };
    EXPECT_EQ(t.Code("Wait:"), wait("_sysloop1"));
    EXPECT_EQ(t.Code("Wait:"), wait("_sysloop2"));
}

// ClearAll selects each plane with PortSet before its ScreenClear, light plane first. addq #8 pops
// PortSet's two long arguments.
TEST(BuiltInCode, ClearAllIsTheFourPlaneStatements) {
    LibraryBuild t(EmptyProject());
    const std::string planes =
        Asm({"move.l #15663231,-(a7)", "move.l __L_plane(pc),-(a7)", "ROM_CALL PortSet"}) +
        "\taddq.l #8,a7\r\n" + Asm({"ROM_CALL ScreenClear"}) +
        Asm({"move.l #15663231,-(a7)", "move.l __D_plane(pc),-(a7)", "ROM_CALL PortSet"}) +
        "\taddq.l #8,a7\r\n" + Asm({"ROM_CALL ScreenClear"});
    EXPECT_EQ(t.Code("ClearAll:"), planes);
    EXPECT_EQ(t.b.Locals.Top(), 1);
    EXPECT_FALSE(t.b.CompileFailed) << t.out.All();
}

// The three save words are added to DataText and Publics by the first DisableInterrupts only. A
// second call emits the same code and leaves DataText unchanged.
TEST(BuiltInCode, InterruptSaveWordsAreDeclaredOnceAndRestoreUsesThem) {
    LibraryBuild t(EmptyProject());
    const std::string disable = t.Code("DisableInterrupts:");
    const std::string dataAfterFirst = t.b.DataText;
    EXPECT_EQ(dataAfterFirst, "_sysoldint1\tds\t4\r\n_sysoldint2\tds\t4\r\n_sysoldint5\tds\t4\r\n");
    EXPECT_EQ(t.Code("DisableInterrupts:"), disable);
    EXPECT_EQ(t.b.DataText, dataAfterFirst);
    // Each save word is registered as a public Long of 4 bytes, matching its ds 4 declaration.
    for (const char* name : {"_sysoldint1", "_sysoldint2", "_sysoldint5"}) {
        const int i = t.b.Publics.Find(name);
        ASSERT_LT(i, t.b.Publics.Top()) << name;
        EXPECT_EQ(t.b.Publics[i].size, 4);
        EXPECT_EQ(t.b.Publics[i].typeName, "Long");
    }
    EXPECT_EQ(disable,
              Asm({"move.l #100,a0", "move.l (a0),d0", "move.l d0,_sysoldint1", "move.l #104,a0",
                   "move.l (a0),d0", "move.l d0,_sysoldint2", "move.l #116,a0", "move.l (a0),d0",
                   "move.l d0,_sysoldint5", "bclr.b #2,$600001", "move.l #100,a0",
                   "move.l #_sysdummy,(a0)", "move.l #104,a0", "move.l #_sysdummy,(a0)",
                   "move.l #116,a0", "move.l #_sysdummy,(a0)", "bset.b #2,$600001"}));
    // RestoreInterrupts puts the three vectors back in the same write-enabled window, and only
    // when a disable saved them.
    const std::string restore = t.Code("RestoreInterrupts:");
    // The restore runs only when _sysoldint1 is nonzero, and it zeroes that word afterwards. A
    // second RestoreInterrupts with no new disable therefore branches straight to _sysloop1, the
    // first label number of this build.
    EXPECT_EQ(restore,
              Asm({"move.l _sysoldint1,d0", "tst.l d0", "beq _sysloop1", "bclr.b #2,$600001",
                   "move.l _sysoldint1,d0", "move.l #100,a0", "move.l d0,(a0)",
                   "move.l _sysoldint2,d0", "move.l #104,a0", "move.l d0,(a0)",
                   "move.l _sysoldint5,d0", "move.l #116,a0", "move.l d0,(a0)", "bset.b #2,$600001",
                   "move.l #0,d0", "move.l d0,_sysoldint1", "_sysloop1:"}));
    // RestoreInterrupts reuses the words already declared and adds no new ones.
    EXPECT_EQ(t.b.DataText, dataAfterFirst);
}

// Called first, RestoreInterrupts must still declare the words it reads, so its text assembles
// without any disable.
TEST(BuiltInCode, RestoreBeforeAnyDisableStillDeclaresTheWords) {
    LibraryBuild t(EmptyProject());
    EXPECT_NE(t.Code("RestoreInterrupts:"), "");
    EXPECT_LT(t.b.Publics.Find("_sysoldint5"), t.b.Publics.Top());
}

// An AutomationInit entry in the project makes SaveScreen also store a7 in _sysmainsp after
// dropping its memcpy arguments, and declares that word. Without such an entry the name never
// appears.
TEST(BuiltInCode, MainStackIsKeptOnlyWhenTheProjectHasMapMacros) {
    Project project;
    AddEntry(project, "ScreenInit", "AutomationInit");
    LibraryBuild t(project);
    const std::string save = t.Code("SaveScreen:");
    EXPECT_NE(save.find("\tlea.l 12(a7),a7\r\n\tmove.l a7,_sysmainsp\r\n\r\n"), std::string::npos)
        << save;
    EXPECT_EQ(t.b.DataText, "_sysmainsp\tds\t4\r\n");
    LibraryBuild plain(EmptyProject());
    EXPECT_EQ(plain.Code("SaveScreen:").find("_sysmainsp"), std::string::npos);
}

// Every built-in is generated in one build, and each text is checked line by line with CheckText
// before the texts are concatenated.
TEST(BuiltInCode, EveryBuiltInIsAcceptedByOurAssemblerAndGnuAs) {
    LibraryBuild t(EmptyProject());
    std::string all;
    for (const char* name : AllBuiltIns) {
        SCOPED_TRACE(name);
        const std::string code = t.Code(std::string(name) + ":");
        for (const std::string& problem : CheckText(code)) ADD_FAILURE() << problem;
        all += code;
    }
    EXPECT_FALSE(t.b.CompileFailed) << t.out.All();
    // Labels the text refers to but that other parts of the program define.
    all +=
        "_sysdummy:\r\n\trte\r\nGrayOn:\r\nGrayOff:\r\nrand:\r\n\trts\r\n__D_plane:\r\n__L_plane:"
        "\r\n";
    // The data declarations in DataText, such as the interrupt save words, are appended so that
    // every reference resolves. The whole text is converted to GNU syntax and assembled at 0x1000.
    const test::GnuObject image = GnuAssemble(ToGnuSyntax(all + t.b.DataText), 0x1000);
    EXPECT_EQ(image.errors, "");
}

}  // namespace
}  // namespace qor::librarytest
