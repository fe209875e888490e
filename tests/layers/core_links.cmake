# Fails when the libraries qor_core links (LIBS, separated by |) include Qt.
string(REPLACE "|" ";" libs "${LIBS}")
foreach(lib ${libs})
    if(lib MATCHES "Qt")
        message(FATAL_ERROR "qor_core links ${lib}: the core uses no Qt")
    endif()
endforeach()
message(STATUS "qor_core links: ${libs}")
