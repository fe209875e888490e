# Checks two rules of the editors on the sources under ROOT:
# - the editor windows (src/studio/editors, src/studio/preview) never look a main-window action
#   up by its object name: they answer ChildWindow::commandState and the main window sets its
#   actions;
# - nothing in src/core, the editors' documents included, includes Qt.
# Every break is listed with its file. With EXPECT_BREAKS the run succeeds only when exactly that
# many breaks were found (the check's own test on a broken tree).
cmake_minimum_required(VERSION 3.25)

set(breaks 0)

macro(report file text)
    file(RELATIVE_PATH rel ${ROOT} ${file})
    message(STATUS "break: ${rel}: ${text}")
    math(EXPR breaks "${breaks} + 1")
endmacro()

file(GLOB_RECURSE editors ${ROOT}/src/studio/editors/*.h ${ROOT}/src/studio/editors/*.cpp
     ${ROOT}/src/studio/preview/*.h ${ROOT}/src/studio/preview/*.cpp)
foreach(f ${editors})
    file(STRINGS ${f} hits REGEX "[.>]action\\(|\"mnuEdit")
    foreach(line ${hits})
        string(STRIP "${line}" line)
        report(${f} "a main-window action named by string: ${line}")
    endforeach()
endforeach()

file(GLOB_RECURSE core ${ROOT}/src/core/*.h ${ROOT}/src/core/*.cpp)
foreach(f ${core})
    file(STRINGS ${f} hits REGEX "^[ \t]*#[ \t]*include[ \t]*<Q|Q_OBJECT")
    foreach(line ${hits})
        string(STRIP "${line}" line)
        report(${f} "Qt in the core: ${line}")
    endforeach()
endforeach()

if(DEFINED EXPECT_BREAKS)
    if(NOT breaks EQUAL EXPECT_BREAKS)
        message(FATAL_ERROR "expected ${EXPECT_BREAKS} breaks, found ${breaks}")
    endif()
elseif(breaks GREATER 0)
    message(FATAL_ERROR "${breaks} break(s) of the editors' rules")
endif()
