# Every quoted #include in the runtime names a header of the file's own layer
# or of a layer it reaches in the layer table (runtime/layers.cmake), and none
# anywhere reaches into a folder by a path of its own (".." or absolute). The build's include directories already
# refuse a header of a layer above; this also catches a file that names one
# relative to itself, which a compiler always finds; and the program's folders
# keep to the rt/ headers, the shell to the two editor headers it binds with.
#   cmake -DSOURCE_DIR=<repository> -P check_layers.cmake

cmake_minimum_required(VERSION 3.25)

# A layer may include the headers of the layers it reaches in the layer table.
include(${SOURCE_DIR}/cmake/RuntimeLayers.cmake)
runtime_layers_read(${SOURCE_DIR} runtime/layers.cmake)
set(LAYERS ${RUNTIME_LAYERS})
foreach(layer ${LAYERS})
  runtime_layer_reach(${layer} MAY_INCLUDE_${layer})
endforeach()

set(failures "")

# The folder a quoted include names, or "" when it is a system header.
function(layer_of_header header out)
  set(found "")
  foreach(layer ${LAYERS})
    foreach(dir include internal)
      if(EXISTS ${SOURCE_DIR}/runtime/${layer}/${dir}/${header})
        set(found ${layer})
      endif()
    endforeach()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(quoted_includes file out)
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  set(names "")
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" name "${line}")
    list(APPEND names ${name})
  endforeach()
  set(${out} ${names} PARENT_SCOPE)
endfunction()

foreach(layer ${LAYERS})
  file(GLOB_RECURSE files ${SOURCE_DIR}/runtime/${layer}/*.h ${SOURCE_DIR}/runtime/${layer}/*.cpp)
  foreach(file ${files})
    file(RELATIVE_PATH shown ${SOURCE_DIR} ${file})
    get_filename_component(here ${file} DIRECTORY)
    quoted_includes(${file} names)
    foreach(name ${names})
      if(EXISTS ${here}/${name} OR EXISTS ${SOURCE_DIR}/runtime/${layer}/src/${name})
        # A header of the layer's own sources.
        continue()
      endif()
      layer_of_header(${name} owner)
      if(owner STREQUAL "")
        list(APPEND failures "${shown}: \"${name}\" is no header of the runtime")
      elseif(NOT owner IN_LIST MAY_INCLUDE_${layer})
        list(APPEND failures "${shown} (${layer}): \"${name}\" is a header of ${owner}, which ${layer} may not include")
      endif()
    endforeach()
  endforeach()
endforeach()

# No file of the project names a header by a path of its own.
file(GLOB_RECURSE sources
  ${SOURCE_DIR}/runtime/*.h ${SOURCE_DIR}/runtime/*.cpp
  ${SOURCE_DIR}/editor/*.h ${SOURCE_DIR}/editor/*.cpp ${SOURCE_DIR}/shell/*.h ${SOURCE_DIR}/shell/*.cpp
  ${SOURCE_DIR}/wallpaper/*.h ${SOURCE_DIR}/wallpaper/*.cpp ${SOURCE_DIR}/tools/*.h ${SOURCE_DIR}/tools/*.cpp
  ${SOURCE_DIR}/tests/*.h ${SOURCE_DIR}/tests/*.cpp ${SOURCE_DIR}/bench/*.h ${SOURCE_DIR}/bench/*.cpp)
foreach(file ${sources})
  file(RELATIVE_PATH shown ${SOURCE_DIR} ${file})
  quoted_includes(${file} names)
  foreach(name ${names})
    if(name MATCHES "(^|/)\\.\\.(/|$)" OR IS_ABSOLUTE "${name}")
      list(APPEND failures "${shown}: \"${name}\" reaches into a folder by path")
    endif()
    # Of the editor, the shell binds the events and lays out the swatches only.
    if(shown MATCHES "^shell/" AND name MATCHES "^editor/"
       AND NOT name MATCHES "^editor/(event_bindings|swatch_grid)\\.h$")
      list(APPEND failures "${shown}: \"${name}\" is none of the editor's headers the shell uses")
    endif()
    # The program's folders see the runtime's rt/ headers only.
    if(shown MATCHES "^(editor|shell|wallpaper)/" AND name MATCHES "^rt/internal/")
      list(APPEND failures "${shown}: \"${name}\" is internal to the runtime")
    endif()
  endforeach()
endforeach()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "Includes against the layers:\n  ${text}")
endif()
