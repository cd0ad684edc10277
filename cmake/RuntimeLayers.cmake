# The runtime's layers made from their table (runtime/layers.cmake), and the
# table held: at the include (the include directories a link brings), at the
# configuration (no library links a layer its table entry does not reach) and
# at the link (each layer's library linked whole, on its own, with only what
# it links). Works on any table of that shape, so the tests can try it on one
# of their own.
#
# A table names its layers from the bottom up in RUNTIME_LAYERS and, for each
# layer L, the layers it links in RUNTIME_LAYER_LINKS_<L>. Layer L is the
# library rt_<L>, made from the folder L/src beside the table, with L/include
# and L/internal as its public include directories.

set(RUNTIME_LAYERS_MODULE_DIR ${CMAKE_CURRENT_LIST_DIR})

# Reads the table at <root>/<file>, whose folder holds the layers' folders,
# and stops on one that is not a table: a link to a layer it does not name, or
# to one not below. Messages name the table as <file>.
macro(runtime_layers_read root file)
  set(RUNTIME_LAYER_BASE ${root})
  get_filename_component(RUNTIME_LAYER_ROOT ${root}/${file} DIRECTORY)
  set(RUNTIME_LAYER_TABLE ${file})
  include(${root}/${file})
  set(_below "")
  foreach(_layer ${RUNTIME_LAYERS})
    foreach(_link ${RUNTIME_LAYER_LINKS_${_layer}})
      if(NOT _link IN_LIST _below)
        message(FATAL_ERROR "The layer table (${RUNTIME_LAYER_TABLE}) has ${_layer} link ${_link}, "
                            "which is no layer below it")
      endif()
    endforeach()
    list(APPEND _below ${_layer})
  endforeach()
  unset(_below)
  unset(_layer)
  unset(_link)
endmacro()

# The layers `layer` reaches: itself, the layers it links, theirs and so on,
# from the bottom up.
function(runtime_layer_reach layer out)
  set(reach ${layer})
  foreach(link ${RUNTIME_LAYER_LINKS_${layer}})
    runtime_layer_reach(${link} below)
    list(APPEND reach ${below})
  endforeach()
  set(ordered "")
  foreach(candidate ${RUNTIME_LAYERS})
    if(candidate IN_LIST reach)
      list(APPEND ordered ${candidate})
    endif()
  endforeach()
  set(${out} ${ordered} PARENT_SCOPE)
endfunction()

# The layers below `layer` that it may link, for a message: "core, files" or "nothing".
function(runtime_layer_links_text layer out)
  runtime_layer_reach(${layer} reach)
  list(REMOVE_ITEM reach ${layer})
  if(reach)
    list(JOIN reach ", " text)
  else()
    set(text "nothing")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Adds layer `layer`'s library from its sources under <layer>/src,
# linked to the layers its entry names. Its include/ and internal/ folders are
# PUBLIC, so a link brings them and nothing else does; src/ is PRIVATE.
function(runtime_layer layer)
  if(NOT layer IN_LIST RUNTIME_LAYERS)
    message(FATAL_ERROR "${layer} is no layer of the layer table (${RUNTIME_LAYER_TABLE})")
  endif()
  set(dir ${RUNTIME_LAYER_ROOT}/${layer})
  list(TRANSFORM ARGN PREPEND ${dir}/src/)
  add_library(rt_${layer} STATIC ${ARGN})
  foreach(folder include internal)
    if(EXISTS ${dir}/${folder})
      target_include_directories(rt_${layer} PUBLIC ${dir}/${folder})
    endif()
  endforeach()
  target_include_directories(rt_${layer} PRIVATE ${dir}/src)
  list(TRANSFORM RUNTIME_LAYER_LINKS_${layer} PREPEND rt_ OUTPUT_VARIABLE links)
  target_link_libraries(rt_${layer} PUBLIC ${links})
endfunction()

# The layers a link entry of a library names, through aliases and libraries
# of no layer (an INTERFACE library that links rt_desktop brings it as well).
function(_runtime_layers_linked entries out)
  set(found "")
  set(seen "")
  set(pending ${entries})
  while(pending)
    list(POP_FRONT pending entry)
    if(entry MATCHES "^::@")  # the marker of a link made from another folder
      continue()
    endif()
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" entry "${entry}")
    if(TARGET ${entry})
      get_target_property(aliased ${entry} ALIASED_TARGET)
      if(aliased)
        set(entry ${aliased})
      endif()
    endif()
    set(layer_of_entry "")
    foreach(layer ${RUNTIME_LAYERS})
      # The target, its archive by path (librt_<layer>.a) or -lrt_<layer>.
      if(entry MATCHES "(^|[^A-Za-z0-9_]|lib|-l)rt_${layer}([^A-Za-z0-9_]|$)")
        list(APPEND found ${layer})
        set(layer_of_entry ${layer})
      endif()
    endforeach()
    if(layer_of_entry STREQUAL "" AND TARGET ${entry} AND NOT entry IN_LIST seen)
      list(APPEND seen ${entry})
      get_target_property(more ${entry} INTERFACE_LINK_LIBRARIES)
      if(more)
        list(APPEND pending ${more})
      endif()
    endif()
  endwhile()
  list(REMOVE_DUPLICATES found)
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Has the configuration stop, once every folder is read, when a layer's
# library links a layer its entry does not reach, whichever file called
# target_link_libraries.
function(runtime_layers_hold_links)
  cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]]
    CALL runtime_layers_check_links [[${RUNTIME_LAYER_BASE}]] [[${RUNTIME_LAYER_TABLE}]])")
endfunction()

function(runtime_layers_check_links root file)
  runtime_layers_read(${root} ${file})
  set(failures "")
  foreach(layer ${RUNTIME_LAYERS})
    if(NOT TARGET rt_${layer})
      list(APPEND failures "layer ${layer} has no library (runtime_layer(${layer} ...) is missing)")
      continue()
    endif()
    get_target_property(direct rt_${layer} LINK_LIBRARIES)
    get_target_property(usage rt_${layer} INTERFACE_LINK_LIBRARIES)
    get_target_property(options rt_${layer} LINK_OPTIONS)
    get_target_property(usage_options rt_${layer} INTERFACE_LINK_OPTIONS)
    set(entries "")
    foreach(list_of direct usage options usage_options)
      if(${list_of})
        list(APPEND entries ${${list_of}})
      endif()
    endforeach()
    _runtime_layers_linked("${entries}" linked)
    runtime_layer_reach(${layer} reach)
    foreach(other ${linked})
      if(other IN_LIST reach)
        continue()
      endif()
      runtime_layer_reach(${other} below_other)
      if(layer IN_LIST below_other)
        set(where "above it")
      else()
        set(where "beside it")
      endif()
      runtime_layer_links_text(${layer} may)
      list(APPEND failures "layer ${layer} links layer ${other}, ${where} (rt_${layer} -> rt_${other}), but the layer table (${RUNTIME_LAYER_TABLE}) lets ${layer} link ${may}")
    endforeach()
  endforeach()
  if(failures)
    list(JOIN failures "\n  " text)
    message(FATAL_ERROR "Links against the layers:\n  ${text}")
  endif()
endfunction()

# Links each layer's library whole into a program of its own, with only its
# own links: a call into a layer it does not link (a function declared by
# hand, an __asm__ label, a weak declaration) is left undefined and fails the
# build, and the failure names both layers.
function(runtime_layers_link_alone)
  set(info ${CMAKE_BINARY_DIR}/runtime_layers_alone.cmake)
  set(content "set(RUNTIME_LAYERS ${RUNTIME_LAYERS})\nset(RUNTIME_LAYER_TABLE ${RUNTIME_LAYER_TABLE})\n")
  foreach(layer ${RUNTIME_LAYERS})
    runtime_layer_links_text(${layer} may)
    runtime_layer_reach(${layer} reach)
    string(APPEND content "set(ARCHIVE_${layer} \"$<TARGET_FILE:rt_${layer}>\")\n"
                          "set(MAY_LINK_${layer} \"${may}\")\nset(REACH_${layer} ${reach})\n")
  endforeach()
  file(GENERATE OUTPUT ${info} CONTENT "${content}")
  set(main ${CMAKE_BINARY_DIR}/runtime_layer_alone_main.cpp)
  file(GENERATE OUTPUT ${main} CONTENT "int main() { return 0; }\n")
  foreach(layer ${RUNTIME_LAYERS})
    add_executable(rt_${layer}_alone ${main})
    target_link_libraries(rt_${layer}_alone PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,rt_${layer}>")
    set_target_properties(rt_${layer}_alone PROPERTIES
      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/layers-alone
      RULE_LAUNCH_LINK "\"${CMAKE_COMMAND}\" -DLAYER=${layer} \"-DINFO=${info}\" \"-DNM=${CMAKE_NM}\" -P \"${RUNTIME_LAYERS_MODULE_DIR}/explain_layer_link.cmake\" --")
  endforeach()
endfunction()
