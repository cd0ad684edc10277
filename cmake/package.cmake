# The files that go beside the program, and the Debian package CPack makes
# of them (`make package`).
set(CPACK_PACKAGE_CONTACT "Huebench maintainers <maintainers@huebench.example>")
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(HUEBENCH_DEBIAN_VERSION ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})

set(DOC_BUILD_DIR ${CMAKE_BINARY_DIR}/doc)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${DOC_BUILD_DIR}/changelog.Debian @ONLY)
set(compressed)
foreach(pair "${PROJECT_SOURCE_DIR}/docs/huebench.1|huebench.1.gz"
             "${DOC_BUILD_DIR}/changelog.Debian|changelog.Debian.gz")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 input)
  list(GET pair 1 output)
  add_custom_command(OUTPUT ${DOC_BUILD_DIR}/${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${DOC_BUILD_DIR}/${output}
            -P ${CMAKE_CURRENT_LIST_DIR}/gzip.cmake
    DEPENDS ${input} ${CMAKE_CURRENT_LIST_DIR}/gzip.cmake
    VERBATIM)
  list(APPEND compressed ${DOC_BUILD_DIR}/${output})
endforeach()
add_custom_target(compressed_docs ALL DEPENDS ${compressed})

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
install(FILES ${DOC_BUILD_DIR}/huebench.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${CMAKE_CURRENT_LIST_DIR}/debian/copyright
              ${DOC_BUILD_DIR}/changelog.Debian.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME huebench)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "colour and desktop settings dialog for a text-mode forms runtime")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "\
Huebench edits the screen colours of a character-mode forms runtime that
emulates an 80x25, 80x43 or 80x50 PC text screen in the terminal: the
colours of nine screen elements, the desktop pattern or picture, a 3-D look
and a window shadow. Every change shows at once on the whole screen; OK
keeps the settings in HUEBENCH.INI in the current directory.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
