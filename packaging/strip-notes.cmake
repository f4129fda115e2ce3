# Run by cpack before it packs: removes the compiler's .comment and .note
# sections from the staged program, as Debian's own packaging does.
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/*")
foreach(program IN LISTS staged)
    execute_process(COMMAND strip --remove-section=.comment --remove-section=.note "${program}"
        RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "could not strip ${program}")
    endif()
endforeach()
