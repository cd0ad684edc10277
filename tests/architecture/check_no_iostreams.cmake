# The program's own sources include no iostreams: with the C++ runtime
# linked in, their locales' static set-up doubled the binary and was a fifth
# of the page faults of every start (docs/performance.md, Start-up).
#   cmake -DSOURCE_DIR=<repository> -P check_no_iostreams.cmake

cmake_minimum_required(VERSION 3.25)

set(found "")
foreach(dir runtime editor shell wallpaper)
  file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${dir}/*.cpp ${SOURCE_DIR}/${dir}/*.h)
  foreach(source ${sources})
    file(STRINGS ${SOURCE_DIR}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*<(iostream|[io]?fstream|[io]?sstream|istream|ostream|iomanip)>")
    foreach(line ${includes})
      string(STRIP "${line}" line)
      list(APPEND found "${source}: ${line}")
    endforeach()
  endforeach()
endforeach()
if(found)
  list(JOIN found "\n  " lines)
  message(FATAL_ERROR "iostreams in the program (read and write with the C library instead):\n  ${lines}")
endif()
