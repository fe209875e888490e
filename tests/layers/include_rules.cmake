# Checks the compiler's layer rules on the sources under ROOT:
# - src/core/library includes nothing of src/core/compiler but the library's interface
#   (LibraryHost.h);
# - no front end (src/cli, src/studio, src/core/build, tools, bench) includes the compiler's
#   internal Build.h: they include Compiler.h;
# - the compiler's narrow headers (Compiler.h, LibraryHost.h, Emitter.h) do not include Build.h;
# - outside the emitter, compiler and library code never changes the stack model by hand
#   (PushTemp, PopTemp, Locals.Push): the emitter's calls write the line and the entry together;
# - nothing under src/core includes a Qt header.
# Every break is listed with its file. With EXPECT_BREAKS the run succeeds only when exactly that
# many breaks were found (the check's own test on a broken tree).
cmake_minimum_required(VERSION 3.25)

set(breaks 0)

function(scan_files out)
    set(files)
    foreach(dir ${ARGN})
        if(EXISTS ${ROOT}/${dir})
            file(GLOB_RECURSE found ${ROOT}/${dir}/*.h ${ROOT}/${dir}/*.cpp)
            list(APPEND files ${found})
        endif()
    endforeach()
    set(${out} ${files} PARENT_SCOPE)
endfunction()

macro(report file text)
    file(RELATIVE_PATH rel ${ROOT} ${file})
    message(STATUS "break: ${rel}: ${text}")
    math(EXPR breaks "${breaks} + 1")
endmacro()

# The library reaches the compiler through its interface only.
scan_files(library src/core/library)
foreach(f ${library})
    file(STRINGS ${f} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"core/compiler/")
    foreach(line ${includes})
        if(NOT line MATCHES "\"core/compiler/LibraryHost\\.h\"")
            report(${f} "${line}")
        endif()
    endforeach()
endforeach()

# Front ends and the narrow headers never include the build's internals.
scan_files(frontends src/cli src/studio src/core/build tools bench)
foreach(h Compiler.h LibraryHost.h Emitter.h)
    if(EXISTS ${ROOT}/src/core/compiler/${h})
        list(APPEND frontends ${ROOT}/src/core/compiler/${h})
    endif()
endforeach()
foreach(f ${frontends})
    file(STRINGS ${f} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"core/compiler/Build\\.h\"")
    foreach(line ${includes})
        report(${f} "${line}")
    endforeach()
endforeach()

# The stack model changes only through the emitter.
scan_files(code src/core/compiler src/core/library)
foreach(f ${code})
    if(f MATCHES "/Emitter\\.(h|cpp)$")
        continue()
    endif()
    file(STRINGS ${f} hits REGEX "PushTemp\\(|PopTemp\\(|Locals\\.Push\\(")
    foreach(line ${hits})
        string(STRIP "${line}" line)
        report(${f} "stack model changed by hand: ${line}")
    endforeach()
endforeach()

# The core (the model, documents, compiler and build) uses no Qt: the command line and the tests
# build without it.
scan_files(core src/core)
foreach(f ${core})
    file(STRINGS ${f} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](Q[A-Za-z0-9_]*|Qt[A-Za-z0-9_]*/[^>\"]*)[>\"]")
    foreach(line ${includes})
        report(${f} "Qt in the core: ${line}")
    endforeach()
endforeach()

if(DEFINED EXPECT_BREAKS)
    if(NOT breaks EQUAL EXPECT_BREAKS)
        message(FATAL_ERROR "expected ${EXPECT_BREAKS} breaks, found ${breaks}")
    endif()
elseif(breaks GREATER 0)
    message(FATAL_ERROR "${breaks} break(s) of the compiler's layer rules")
endif()
