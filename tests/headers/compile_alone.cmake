# Compiles one header of src/ alone: a translation unit that includes it and
# nothing else, compiled (without an object) by the command the build gives
# a source of the header's folder in its compile_commands.json: the
# header's own .cpp where it has one, else the folder's first source, else
# one of FALLBACK_FOLDER's (for a folder the host build compiles nothing of).
#
#   cmake -DCOMMANDS=BUILD/compile_commands.json -DSOURCE_DIR=SRC -DHEADER=front_ends/run/run_stats.h
#         -DFALLBACK_FOLDER=SRC/demo -DWORK=DIR -P compile_alone.cmake
cmake_minimum_required(VERSION 3.25)
foreach(variable COMMANDS SOURCE_DIR HEADER FALLBACK_FOLDER WORK)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "compile_alone.cmake: -D${variable}= is missing")
  endif()
endforeach()
if(NOT EXISTS ${COMMANDS})
  message(FATAL_ERROR "${COMMANDS} is missing: the build writes it (CMAKE_EXPORT_COMPILE_COMMANDS, with the "
                      "Makefile or Ninja generator)")
endif()

file(READ ${COMMANDS} commands)
string(JSON count LENGTH "${commands}")
string(REGEX REPLACE "\\.h$" ".cpp" own_source ${SOURCE_DIR}/${HEADER})
get_filename_component(folder ${SOURCE_DIR}/${HEADER} DIRECTORY)
set(own "")
set(in_folder "")
set(fallback "")
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON file GET "${commands}" ${i} file)
  get_filename_component(directory ${file} DIRECTORY)
  if(file STREQUAL own_source)
    set(own ${i})
    break()
  elseif(directory STREQUAL folder AND in_folder STREQUAL "")
    set(in_folder ${i})
  elseif(directory STREQUAL FALLBACK_FOLDER AND fallback STREQUAL "")
    set(fallback ${i})
  endif()
endforeach()
if(NOT own STREQUAL "")
  set(entry ${own})
elseif(NOT in_folder STREQUAL "")
  set(entry ${in_folder})
elseif(NOT fallback STREQUAL "")
  set(entry ${fallback})
else()
  message(FATAL_ERROR "no source of ${folder} or ${FALLBACK_FOLDER} in ${COMMANDS}")
endif()
string(JSON source GET "${commands}" ${entry} file)
string(JSON directory GET "${commands}" ${entry} directory)
string(JSON command GET "${commands}" ${entry} command)

# The source's command without its source, object and dependency files, for
# the translation unit that includes only the header.
separate_arguments(words UNIX_COMMAND "${command}")
set(arguments)
set(skip_next FALSE)
foreach(word ${words})
  if(skip_next)
    set(skip_next FALSE)
  elseif(word MATCHES "^-(o|c|MT|MF|MQ)$")
    set(skip_next TRUE)
  elseif(NOT word STREQUAL source AND NOT word STREQUAL "-MD" AND NOT word STREQUAL "-MMD")
    list(APPEND arguments ${word})
  endif()
endforeach()
string(MAKE_C_IDENTIFIER ${HEADER} name)
set(unit ${WORK}/${name}.cpp)
file(WRITE ${unit} "#include \"${HEADER}\"\n")
execute_process(COMMAND ${arguments} -fsyntax-only ${unit}
                WORKING_DIRECTORY ${directory}
                RESULT_VARIABLE result
                OUTPUT_VARIABLE output
                ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  list(JOIN arguments " " shown)
  message(FATAL_ERROR "${HEADER} does not compile alone (with the flags of ${source}):\n${shown} -fsyntax-only "
                      "${unit}\n${output}")
endif()
message(STATUS "${HEADER} compiles alone (with the flags of ${source})")
