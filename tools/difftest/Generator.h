// Random QOR-Basic programs for differential testing: valid, terminating (bounded loops, bounded
// recursion, acyclic calls otherwise), every variable given a value before it is read.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace qor::difftest {

// Constructs the generator may use. Each is on unless the compiler is known to get it wrong; a
// switched-off construct is avoided until the compiler is mended.
struct Features {
    bool declarationsInBlocks = true;         // Local lines inside loops and If branches
    bool stringsReadingTheirTarget = true;    // s = "x" & s, s = F() with F reading s
    bool callsInIndices = true;               // a[F()] read or written
    bool localArraysInFunctions = true;       // Local a[n] inside a Function
    bool concatenatedStringArguments = true;  // F("a" & s) inside a string expression
    bool integerDivisionByZero = true;        // n / 0 with Integer n gives 0
    bool longEdges = true;  // Long * and / at -2147483648, huge products and quotients
    bool recordParametersPassedOn = true;     // a record parameter passed to another routine
    bool recordResultsIntoParameters = true;  // t = F() with t a record parameter
    bool aliasedStringTargets = true;         // t.s = "x" & g.s where t is a parameter given g
    bool labelNames = true;  // publics and routines named like labels of the generated code
    bool signsAfterOperators = true;  // a * -5, a - -b, negative Long literals
    bool stringSymbols = true;        // ' = < > & inside String literals
    bool forBoundsAndSteps = true;    // For with a computed end, Step 0
};

// The features known to work with the compiler of this tree.
Features CurrentFeatures();

// Switches a feature on or off by its name (the member name written with dashes:
// declarations-in-blocks, strings-reading-their-target, calls-in-indices,
// local-arrays-in-functions, concatenated-string-arguments, integer-division-by-zero,
// long-edges, record-parameters-passed-on, record-results-into-parameters,
// aliased-string-targets, label-names, signs-after-operators, string-symbols,
// for-bounds-and-steps); false for an unknown name.
bool SetFeature(Features& features, const std::string& name, bool on);
std::vector<std::string> FeatureNames();

// Notes of the interpreter (see core/interp) that disqualify a program under these features.
std::set<std::string> AvoidedNotes(const Features& features);

struct GeneratorOptions {
    Features features = CurrentFeatures();
    int routines = 4;    // user procedures and functions besides MAIN
    int statements = 5;  // statements per block at most
    int blockDepth = 2;  // If / For / Do nesting
    int expressionDepth = 2;
};

std::string GenerateProgram(uint64_t seed, const GeneratorOptions& options = {});

}  // namespace qor::difftest
