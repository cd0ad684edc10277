# What `cmake --install` puts beside the program: the manual page, and the
# README with the documents and pictures it links. The Debian package
# (debian/) installs the same and adds Debian's changelog and copyright.

# A plain Release build installs a stripped program; the Debian build strips
# with dh_strip instead, into its -dbgsym package.
target_link_options(huebench PRIVATE $<$<CONFIG:Release>:-s>)

set(DOC_BUILD_DIR ${PROJECT_BINARY_DIR}/doc)
add_custom_command(OUTPUT ${DOC_BUILD_DIR}/huebench.1.gz
  COMMAND ${CMAKE_COMMAND} -DINPUT=${PROJECT_SOURCE_DIR}/docs/huebench.1 -DOUTPUT=${DOC_BUILD_DIR}/huebench.1.gz
          -P ${CMAKE_CURRENT_LIST_DIR}/gzip.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/docs/huebench.1 ${CMAKE_CURRENT_LIST_DIR}/gzip.cmake
  VERBATIM)
add_custom_target(compressed_docs ALL DEPENDS ${DOC_BUILD_DIR}/huebench.1.gz)

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
install(FILES ${DOC_BUILD_DIR}/huebench.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/docs/architecture.md ${PROJECT_SOURCE_DIR}/docs/performance.md
              ${PROJECT_SOURCE_DIR}/docs/performance.svg
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/screenshots DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs
        FILES_MATCHING PATTERN "*.svg")
