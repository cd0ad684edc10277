# Builds the Debian packages twice with dpkg-buildpackage, each time in a
# clean tree of SOURCE_DIR (tools/build-package), in another directory,
# later, under another umask and time zone, and checks that the .deb files are
# byte for byte the same. Then unpacks one, runs the program from it, checks
# its hardening, its documents' links and lintian, and leaves the .deb files
# in DEB_DIR for the package's own tests.
# cmake -DSOURCE_DIR=... -DWORK_DIR=... -DDEB_DIR=... -P check_package.cmake
include(${CMAKE_CURRENT_LIST_DIR}/installed_tree.cmake)
function(run)
  execute_process(COMMAND ${ARGV} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    string(REPLACE ";" " " command "${ARGV}")
    message(FATAL_ERROR "${command} failed (${result}):\n${output}")
  endif()
  set(output "${output}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")
set(first "${WORK_DIR}/first")
set(second "${WORK_DIR}/elsewhere/second")
set(build_package "${SOURCE_DIR}/tools/build-package")
run("${CMAKE_COMMAND}" -E env DEB_BUILD_OPTIONS=parallel=4 "${build_package}" "${SOURCE_DIR}" "${first}")
run("${CMAKE_COMMAND}" -E env DEB_BUILD_OPTIONS=parallel=4 TZ=Pacific/Kiritimati
    sh -c "umask 0002 && exec \"$0\" \"$1\" \"$2\"" "${build_package}" "${SOURCE_DIR}" "${second}")

file(GLOB debs RELATIVE "${first}" "${first}/*.deb")
list(SORT debs)
if(NOT debs MATCHES "^huebench-dbgsym_[^;]+\\.deb;huebench_[^;]+\\.deb$")
  message(FATAL_ERROR "expected the package and its -dbgsym package in ${first}, found: ${debs}")
endif()
foreach(deb ${debs})
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${first}/${deb}" "${second}/${deb}" RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    message(FATAL_ERROR "two builds of one commit gave two different ${deb}: ${first} and ${second}")
  endif()
endforeach()
list(GET debs 1 package)
set(package "${first}/${package}")

set(root "${WORK_DIR}/root")
run(dpkg -x "${package}" "${root}")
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
check_doc_links("${root}/usr/share/doc/huebench")

# Debian's hardening, read off the program: PIE, full RELRO, and the checking
# functions of the stack protector and of fortify.
run(readelf --file-header --dynamic --program-headers --dyn-syms --wide "${root}/usr/bin/huebench")
foreach(sign "Type: +DYN" "GNU_RELRO" "FLAGS_1[^\n]*NOW" "__stack_chk_fail" "__[a-z]+_chk@")
  if(NOT output MATCHES "${sign}")
    message(FATAL_ERROR "the packaged program lacks ${sign}")
  endif()
endforeach()

run(dpkg-deb --field "${package}" Depends Maintainer)
if(NOT output MATCHES "Depends: .*libc6" OR NOT output MATCHES "Maintainer: .*<[^@ ]+@[^> ]+>")
  message(FATAL_ERROR "computed dependencies or the maintainer's address are missing:\n${output}")
endif()

find_program(LINTIAN lintian)
if(NOT LINTIAN)
  message(FATAL_ERROR "lintian is not installed (tools/install-deps installs it)")
endif()
set(lint)
foreach(deb ${debs})
  list(APPEND lint "${first}/${deb}")
endforeach()
# lintian leaves files in TMPDIR; these go with the work directory.
file(MAKE_DIRECTORY "${WORK_DIR}/tmp")
execute_process(COMMAND "${CMAKE_COMMAND}" -E env "TMPDIR=${WORK_DIR}/tmp" "${LINTIAN}" --pedantic -I ${lint}
                OUTPUT_VARIABLE report ERROR_VARIABLE report RESULT_VARIABLE ran)
message("${report}")
# An exit status past 2 means lintian itself failed, not the package.
if(NOT ran MATCHES "^[0-2]$")
  message(FATAL_ERROR "lintian did not run: ${ran}")
endif()
string(REPLACE "\n" ";" lines "${report}")
foreach(line ${lines})
  if(line MATCHES "hardening")
    message(FATAL_ERROR "lintian finds the hardening lacking: ${line}")
  endif()
  # Errors, warnings and pedantic tags alike; debian/*.lintian-overrides
  # holds, with its reason, what does not apply to this package.
  if(line MATCHES "^[EWP]: ")
    message(FATAL_ERROR "lintian: ${line}")
  endif()
endforeach()
file(REMOVE_RECURSE "${DEB_DIR}")
file(MAKE_DIRECTORY "${DEB_DIR}")
file(COPY ${lint} DESTINATION "${DEB_DIR}")
file(REMOVE_RECURSE "${WORK_DIR}")
