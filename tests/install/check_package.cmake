# Builds the Debian package from a plain Release build of its own, unpacks it
# into a scratch root, runs the program from there, and has lintian look at it.
# cmake -DSOURCE_DIR=... -DWORK_DIR=... -P check_package.cmake
function(run)
  execute_process(COMMAND ${ARGV} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    string(REPLACE ";" " " command "${ARGV}")
    message(FATAL_ERROR "${command} failed (${result}):\n${output}")
  endif()
  set(output "${output}" PARENT_SCOPE)
endfunction()

set(build "${WORK_DIR}/build")
run("${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${build}" -G Ninja -DCMAKE_BUILD_TYPE=Release
    -DHUEBENCH_TESTS=OFF -DHUEBENCH_BENCH=OFF)
file(GLOB old_packages "${build}/*.deb")
if(old_packages)
  file(REMOVE ${old_packages})
endif()
run("${CMAKE_COMMAND}" --build "${build}" -j 4 --target package)
file(GLOB packages "${build}/huebench_*.deb")
list(LENGTH packages count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one package in ${build}, found: ${packages}")
endif()

set(root "${WORK_DIR}/root")
file(REMOVE_RECURSE "${root}")
run(dpkg -x "${packages}" "${root}")
run("${root}/usr/bin/huebench" --version)
if(NOT output MATCHES "^huebench [0-9]")
  message(FATAL_ERROR "the unpacked program says: ${output}")
endif()
foreach(file usr/share/man/man1/huebench.1.gz usr/share/doc/huebench/copyright
             usr/share/doc/huebench/changelog.Debian.gz usr/share/doc/huebench/README.md)
  if(NOT EXISTS "${root}/${file}")
    message(FATAL_ERROR "the package lacks /${file}")
  endif()
endforeach()

run(dpkg-deb --field "${packages}" Depends Maintainer)
if(NOT output MATCHES "Depends: .*libc6" OR NOT output MATCHES "Maintainer: .*<[^@ ]+@[^> ]+>")
  message(FATAL_ERROR "computed dependencies or the maintainer's address are missing:\n${output}")
endif()

# Lintian's own exit status also counts warnings on some versions; errors are what fail.
execute_process(COMMAND lintian "${packages}" OUTPUT_VARIABLE report ERROR_VARIABLE report)
message("${report}")
if(report MATCHES "(^|\n)E: ")
  message(FATAL_ERROR "lintian reports errors")
endif()
file(REMOVE_RECURSE "${root}")
