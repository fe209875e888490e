// What the built-in library may ask of the compiler: compile a piece of source, write lines with
// the emitter, take label numbers, declare run-time data and built-in routines, report a failure.
// The library includes nothing else of the compiler.
#pragma once

#include <string>
#include <string_view>

#include "core/compiler/Emitter.h"
#include "core/project/Project.h"
#include "core/project/UserInterface.h"

namespace qor::compiler {

// The label counters the library numbers its labels with.
enum class LabelFamily { Loop, BuiltIn, Etq, Do };

class LibraryHost {
public:
    virtual ~LibraryHost() = default;

    virtual const qor::Project& TheProject() const = 0;
    // The lines and the stack model of the routine being compiled.
    virtual Emitter& Emit() = 0;
    // Code leaving an Integer or Long expression's value in d1.
    virtual std::string CompileNumber(std::string_view expr, std::string_view typeName,
                                      int size) = 0;
    virtual std::string CompileStatement(std::string_view line) = 0;
    // Advances the family's counter by count and returns its new value.
    virtual int NewLabels(LabelFamily family, int count = 1) = 0;
    // A 4-byte data word, declared once per build, first in the data section (so aligned).
    virtual void DeclareSystemLong(const std::string& name) = 0;
    // Lines for the data section's map names.
    virtual void AddMapNames(std::string_view lines) = 0;
    // Masked drawing routine k (1 to 6) goes into the program.
    virtual void NeedSpriteRoutine(int k) = 0;
    // The program declares local arrays and keeps main's stack pointer to end from any depth.
    virtual bool KeepsMainStack() const = 0;
    // Declares a built-in procedure or function from its header text.
    virtual void DeclareBuiltIn(std::string_view header, bool isFunction) = 0;
    // Lists text with kind and fails the build.
    virtual void Fail(std::string_view text, int kind) = 0;
};

}  // namespace qor::compiler
