// The emitter writes the lines that move a7 and the stack model's entries in one step, and
// refuses a pop or a release that does not match the entries on top.
#include <gtest/gtest.h>

#include <functional>

#include "core/compiler/Emitter.h"

namespace qor::compiler {
namespace {

TEST(Emitter, LinesAndEntriesMoveTogether) {
    LocalStack stack;
    Emitter e(stack);
    std::string code = e.PushLong("a0", "saved");
    code += e.PushWord("d1");
    code += e.Reserve(50, "buffer");
    code += e.PushAddress("x(pc)");
    EXPECT_EQ(code,
              "\tmove.l\ta0,-(a7)\r\n\tmove.w\td1,-(a7)\r\n\tsub.l\t#50,a7\r\n\tpea.l\tx(pc)\r\n");
    EXPECT_EQ(stack.StackOffset(stack.Find("saved")), 56);
    EXPECT_EQ(stack.StackOffset(stack.Find("buffer")), 4);

    EXPECT_EQ(e.Release(54), "\tadd.l\t#54,a7\r\n");  // the address and the buffer
    EXPECT_EQ(e.PopWord("d1"), "\tmove.w\t(a7)+,d1\r\n");
    EXPECT_EQ(stack.StackOffset(stack.Find("saved")), 0);
    EXPECT_EQ(e.Release(0), "");

    // A path that leaves frees the bytes on its own; the model stays for the code that follows.
    EXPECT_EQ(Emitter::ReleaseOnPath(4), "\tadd.l\t#4,a7\r\n");
    EXPECT_EQ(e.PopLong("a0"), "\tmove.l\t(a7)+,a0\r\n");
    EXPECT_TRUE(stack.Empty());
}

TEST(Emitter, DeclarationsAndRecordMarkers) {
    LocalStack stack;
    Emitter e(stack);
    VarEntry count;
    count.name = "a.dim";
    count.size = 2;
    EXPECT_EQ(e.DeclarePushed(count, "#3"), "\tmove.w\t#3,-(a7)\r\n");
    VarEntry record;
    record.name = "p";  // a record marker has no bytes of its own
    e.Enter(record);
    VarEntry scalar;
    scalar.name = "n";
    scalar.size = 4;
    EXPECT_EQ(e.DeclareReserved(scalar), "\tsub.l\t#4,a7\r\n");
    EXPECT_EQ(stack.StackOffset(stack.Find("a.dim")), 4);
    // Releasing 6 bytes takes the marker with the entries around it.
    e.Release(6);
    EXPECT_TRUE(stack.Empty());
}

// Each row leaves the model holding entries of 4 and 4 bytes, then frees the stack wrongly.
TEST(Emitter, MismatchedPopsAndReleasesAreRefused) {
    const std::function<void(Emitter&)> wrong[] = {
        [](Emitter& e) { e.PopWord("d1"); },  // a word from a long slot
        [](Emitter& e) { e.Release(6); },     // through the middle of an entry
        [](Emitter& e) { e.Release(12); },    // more than the model holds
    };
    for (std::size_t k = 0; k < std::size(wrong); ++k) {
        SCOPED_TRACE(k);
        LocalStack stack;
        Emitter e(stack);
        e.PushLong("d1");
        e.PushLong("d2");
        EXPECT_THROW(wrong[k](e), StackDrift);
    }
    VarEntry odd;
    odd.size = 50;
    LocalStack stack;
    Emitter e(stack);
    EXPECT_THROW(e.DeclarePushed(odd, "d1"), StackDrift);  // no single push makes 50 bytes
}

TEST(Emitter, DiscardDropsEntriesOfCodeThrownAway) {
    LocalStack stack;
    Emitter e(stack);
    e.PushLong("d1");
    const int top = stack.Top();
    e.PushLong("a0");
    e.Reserve(12);
    e.Discard(top);
    EXPECT_EQ(stack.Top(), top);
}

}  // namespace
}  // namespace qor::compiler
