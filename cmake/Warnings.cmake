# Warning flags shared by every target of the project.
function(qor_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow)
    if(QOR_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()
