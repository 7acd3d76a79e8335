# Run by CPack on the staged installation before it builds the Debian
# package. Adds what only Debian wants (the copyright file and a changelog),
# compresses the manual page and the changelog as Debian keeps them (gzip
# -9n: best compression, no name or time stamp in the header) and strips the
# program as dh_strip does. A plain cmake --install is left as it is.
file(GLOB_RECURSE pages LIST_DIRECTORIES false
    "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/man/man1/hopmeter.1")
if(NOT pages)
    message(FATAL_ERROR "deb_staging: no man page under ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
list(GET pages 0 page)
get_filename_component(share "${page}/../../.." ABSOLUTE)
set(doc "${share}/doc/hopmeter")
file(COPY ${CPACK_HOPMETER_DEB_DOCS} DESTINATION "${doc}")
foreach(file "${page}" "${doc}/changelog")
    execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "deb_staging: gzip ${file} failed")
    endif()
endforeach()

execute_process(COMMAND strip --remove-section=.comment --remove-section=.note --strip-unneeded
    "${share}/../bin/hopmeter" RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "deb_staging: strip ${share}/../bin/hopmeter failed")
endif()
