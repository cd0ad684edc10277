# The warnings every target of ours is built with. Whether they stop the
# build is CMake's own switch, CMAKE_COMPILE_WARNING_AS_ERROR, which the
# Makefile and the presets turn on.
function(huebench_warnings)
  foreach(target ${ARGN})
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wold-style-cast)
    # GCC 12 reports std::string copies at -O3 as overlapping (-Wrestrict), falsely.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
      target_compile_options(${target} PRIVATE -Wno-restrict)
      # With ASan, GCC 12 reports <regex>'s own std::function moves as
      # maybe-uninitialized (-Wmaybe-uninitialized), falsely.
      if(HUEBENCH_SANITIZE)
        target_compile_options(${target} PRIVATE -Wno-maybe-uninitialized)
      endif()
    endif()
  endforeach()
endfunction()
