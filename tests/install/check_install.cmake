# Installs a build into a fresh prefix and checks that the program and its
# manual page land where they belong, with the documents the README links and
# nothing else. With -DCONFIGURE_FROM=SOURCE it first makes a plain build of
# its own there (no build type, CMake's default generator), whose program
# must be stripped.
# cmake [-DCONFIGURE_FROM=...] -DBUILD_DIR=... -DPREFIX=... -DBINDIR=... -DMANDIR=... -DDOCDIR=...
#       -DMANPAGE=... -DCHANGELOG=... -P check_install.cmake
include(${CMAKE_CURRENT_LIST_DIR}/installed_tree.cmake)
if(CONFIGURE_FROM)
  file(REMOVE_RECURSE "${BUILD_DIR}")
  foreach(step "-S;${CONFIGURE_FROM};-B;${BUILD_DIR};-DHUEBENCH_TESTS=OFF;-DHUEBENCH_BENCH=OFF"
               "--build;${BUILD_DIR};-j;4")
    execute_process(COMMAND "${CMAKE_COMMAND}" -E env --unset=CMAKE_GENERATOR "${CMAKE_COMMAND}" ${step}
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "cmake ${step} failed (${result}):\n${output}")
    endif()
  endforeach()
endif()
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

# The version is the newest entry of Debian's changelog, less its revision.
file(STRINGS "${CHANGELOG}" newest LIMIT_COUNT 1)
string(REGEX REPLACE "^huebench \\(([^)-]+).*" "\\1" version "${newest}")
execute_process(COMMAND "${program}" --version OUTPUT_VARIABLE said RESULT_VARIABLE failed)
string(REPLACE "." "\\." version_pattern "${version}")
if(failed OR NOT said MATCHES "^huebench ${version_pattern}( \\([^()]+\\))?\n$")
  string(STRIP "${said}" said)
  message(FATAL_ERROR "the installed program says it is \"${said}\"; debian/changelog says ${version}")
endif()

set(page "${PREFIX}/${MANDIR}/man1/huebench.1.gz")
execute_process(COMMAND gzip -dc "${page}" OUTPUT_FILE "${PREFIX}.huebench.1" RESULT_VARIABLE failed)
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${MANPAGE}" "${PREFIX}.huebench.1" RESULT_VARIABLE differs)
if(failed OR NOT differs EQUAL 0)
  message(FATAL_ERROR "no manual page, or another one, at ${page}")
endif()
check_only_ours("${PREFIX}" "${BINDIR}" "${MANDIR}" "${DOCDIR}")
check_doc_links("${PREFIX}/${DOCDIR}")
if(CONFIGURE_FROM)
  execute_process(COMMAND file -b "${program}" OUTPUT_VARIABLE kind)
  if(NOT kind MATCHES ", stripped")
    message(FATAL_ERROR "a plain build installs an unstripped program: ${kind}")
  endif()
  file(REMOVE_RECURSE "${BUILD_DIR}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
file(REMOVE "${PREFIX}.huebench.1")
