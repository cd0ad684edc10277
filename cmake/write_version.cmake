# Writes the source that stamps the version into the program, and leaves the
# file alone when its text would not change, so nothing is rebuilt for it.
# cmake -DSOURCE_DIR=... -DOUTPUT=... -DVERSION=... -P write_version.cmake
set(description "")
find_program(GIT git)
if(GIT)
  # Only a checkout of this very tree counts, not one that merely contains it.
  execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" rev-parse --show-toplevel
                  OUTPUT_VARIABLE top RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT failed)
    file(REAL_PATH "${top}" top)
    file(REAL_PATH "${SOURCE_DIR}" source)
    if(top STREQUAL source)
      execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" describe --tags --always --dirty
                      OUTPUT_VARIABLE description RESULT_VARIABLE failed
                      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      if(failed)
        set(description "")
      endif()
    endif()
  endif()
endif()

set(text "// Generated at build time; do not edit.
#include \"shell/version.h\"

namespace shell {
const char* const kProjectVersion = \"${VERSION}\";
const char* const kGitDescription = \"${description}\";
}  // namespace shell
")
set(old "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUTPUT}" "${text}")
endif()
