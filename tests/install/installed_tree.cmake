# Checks shared by the install and package tests.

# Every relative link of every Markdown file under DOC_DIR names a file that is there.
function(check_doc_links doc_dir)
  file(GLOB_RECURSE documents "${doc_dir}/*.md")
  if(NOT documents)
    message(FATAL_ERROR "no README or other document under ${doc_dir}")
  endif()
  foreach(document ${documents})
    file(READ "${document}" text)
    get_filename_component(here "${document}" DIRECTORY)
    string(REGEX MATCHALL "\\]\\([^)]+\\)" links "${text}")
    foreach(link ${links})
      string(REGEX REPLACE "^\\]\\(([^)# ]*).*" "\\1" target "${link}")
      if(target STREQUAL "" OR target MATCHES "^[a-z]+:")
        continue()
      endif()
      if(NOT EXISTS "${here}/${target}")
        message(FATAL_ERROR "${document} links ${target}, which is not installed")
      endif()
    endforeach()
  endforeach()
endfunction()

# Nothing but the program, its manual page and its documents; Debian's
# changelog and copyright belong to the package alone.
function(check_only_ours prefix bindir mandir docdir)
  file(GLOB_RECURSE installed RELATIVE "${prefix}" "${prefix}/*")
  foreach(path ${installed})
    if(NOT path STREQUAL "${bindir}/huebench" AND NOT path STREQUAL "${mandir}/man1/huebench.1.gz"
       AND NOT path MATCHES "^${docdir}/")
      message(FATAL_ERROR "the install put ${path} under ${prefix}")
    endif()
    if(path MATCHES "(^|/)(changelog|copyright)[^/]*$")
      message(FATAL_ERROR "the install put Debian's ${path} under ${prefix}")
    endif()
  endforeach()
endfunction()
