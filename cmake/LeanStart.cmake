# Linking the program so that a start maps and touches fewer pages: every
# page of the binary the loader or a fault brings in is counted in its
# resident size (the kernel maps the cached pages around each fault).
#   - each function and datum in a section of its own, and the sections
#     nothing refers to left out of the program;
#   - the relative relocations packed (DT_RELR: some 30 KB of RELA entries
#     become a few hundred bytes), where the linker and the C library know
#     them (binutils 2.38, glibc 2.36).
# PIE, RELRO and immediate binding stay as the build or the package asks.
include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)

set(HUEBENCH_LEAN_START ON)
if(HUEBENCH_SANITIZE OR HUEBENCH_FUZZ)
  set(HUEBENCH_LEAN_START OFF)  # their run-times keep their own sections
endif()

if(HUEBENCH_LEAN_START)
  check_cxx_compiler_flag("-ffunction-sections -fdata-sections" HUEBENCH_HAS_SECTIONS)
  check_linker_flag(CXX "-Wl,--gc-sections" HUEBENCH_HAS_GC_SECTIONS)
  check_linker_flag(CXX "-Wl,-z,pack-relative-relocs" HUEBENCH_HAS_RELR)
  if(HUEBENCH_HAS_SECTIONS AND HUEBENCH_HAS_GC_SECTIONS)
    add_compile_options(-ffunction-sections -fdata-sections)
  endif()
endif()

function(huebench_lean_start target)
  if(NOT HUEBENCH_LEAN_START)
    return()
  endif()
  if(HUEBENCH_HAS_SECTIONS AND HUEBENCH_HAS_GC_SECTIONS)
    target_link_options(${target} PRIVATE -Wl,--gc-sections)
  endif()
  if(HUEBENCH_HAS_RELR)
    target_link_options(${target} PRIVATE -Wl,-z,pack-relative-relocs)
  endif()
endfunction()
