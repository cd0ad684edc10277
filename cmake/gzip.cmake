# Compresses one file the way Debian wants it: best, and without the name
# and time stamp that would make two builds differ.
# cmake -DINPUT=... -DOUTPUT=... -P gzip.cmake
# Makefile generators leave the output's directory to the command.
get_filename_component(directory "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${directory}")
execute_process(COMMAND gzip -9n -c "${INPUT}" OUTPUT_FILE "${OUTPUT}" RESULT_VARIABLE failed)
if(failed)
  file(REMOVE "${OUTPUT}")
  message(FATAL_ERROR "gzip failed on ${INPUT}")
endif()
