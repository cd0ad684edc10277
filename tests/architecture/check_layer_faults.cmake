# The layer table holds at the configuration and at the link: the fixture
# (fixture/, four layers made as the runtime's are) builds without a fault,
# and each fault stops it at the stage given, with a message naming both layers.
#   cmake -DSOURCE_DIR=<repository> -DWORK_DIR=<scratch> -DGENERATOR=<generator> -DCXX=<compiler>
#         -P check_layer_faults.cmake

cmake_minimum_required(VERSION 3.25)

# fault | where it stops | what the message says
set(CASES
  "none|nowhere|"
  "upward-link|configure|layer base links layer top, above it (rt_base -> rt_top), but the layer table (layers.cmake) lets base link nothing"
  "archive-link|configure|layer base links layer top, above it (rt_base -> rt_top), but the layer table (layers.cmake) lets base link nothing"
  "sideways-link|configure|layer left links layer right, beside it (rt_left -> rt_right), but the layer table (layers.cmake) lets left link base"
  "declared-call|build|layer base calls `topValue()`, which layer top defines, but the layer table (layers.cmake) lets base link nothing"
  "label-call|build|layer left calls `rightValue()`, which layer right defines, but the layer table (layers.cmake) lets left link base"
  "weak-call|build|layer right calls `leftValue()`, which layer left defines, but the layer table (layers.cmake) lets right link base")

file(REMOVE_RECURSE ${WORK_DIR})
set(failures "")
foreach(case IN LISTS CASES)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 fault)
  list(GET fields 1 stage)
  list(GET fields 2 expected)

  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/architecture/fixture -B ${WORK_DIR}
                          -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX} -DHUEBENCH_SOURCE_DIR=${SOURCE_DIR} -DFAULT=${fault}
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(stopped nothing)
  if(NOT status EQUAL 0)
    set(stopped configure)
  else()
    execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR}
                    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT status EQUAL 0)
      set(stopped build)
    endif()
  endif()

  # CMake wraps its messages; the text is compared on one line.
  string(REGEX REPLACE "[ \t\r\n]+" " " flat "${output}")
  if(stage STREQUAL "nowhere" AND NOT stopped STREQUAL "nothing")
    list(APPEND failures "${fault}: the ${stopped} failed:\n${output}")
  elseif(NOT stage STREQUAL "nowhere" AND NOT stopped STREQUAL stage)
    list(APPEND failures "${fault}: expected the ${stage} to stop, but ${stopped} stopped:\n${output}")
  elseif(NOT stage STREQUAL "nowhere")
    string(FIND "${flat}" "${expected}" at)
    if(at LESS 0)
      list(APPEND failures "${fault}: the ${stage} stopped without saying\n  ${expected}\nbut:\n${output}")
    endif()
  endif()
endforeach()

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
