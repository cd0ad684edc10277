# Installs a build into a fresh prefix and checks that the program and its
# manual page land where they belong.
# cmake -DBUILD_DIR=... -DPREFIX=... -DBINDIR=... -DMANDIR=... -DMANPAGE=... -P check_install.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "install failed (${result}):\n${output}")
endif()

set(program "${PREFIX}/${BINDIR}/huebench")
if(NOT EXISTS "${program}")
  message(FATAL_ERROR "no program at ${program}")
endif()
file(SIZE "${program}" program_size)
if(program_size EQUAL 0)
  message(FATAL_ERROR "an empty program at ${program}")
endif()

set(page "${PREFIX}/${MANDIR}/man1/huebench.1.gz")
execute_process(COMMAND gzip -dc "${page}" OUTPUT_FILE "${PREFIX}/huebench.1" RESULT_VARIABLE failed)
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${MANPAGE}" "${PREFIX}/huebench.1" RESULT_VARIABLE differs)
if(failed OR NOT differs EQUAL 0)
  message(FATAL_ERROR "no manual page, or another one, at ${page}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
