# What every build of Kalvorin takes from one place: the program's folders
# and sources, the program's and the emulated PC's targets, and the text
# font compiled into the front ends that draw pixels. The host build (the
# top-level CMakeLists.txt), the page (the web preset), the fuzz targets (the
# fuzz preset) and the MS-DOS build (tools/dos/build.sh) all read it.
#
#   include(cmake/KalvorinProgram.cmake)   in a project: the lists and the functions below
#   cmake -P cmake/KalvorinProgram.cmake   prints the program's sources, one a line
#
# Lists (absolute paths, sorted):
#   KALVORIN_SOURCE_DIR            the repository's top folder
#   KALVORIN_PROGRAM_FOLDERS       the program's folders under src/
#   KALVORIN_PROGRAM_SOURCES       their .cpp files
#   KALVORIN_EMULATED_PC_SOURCES   src/pc_emulated's .cpp files
#
# Functions (in a project):
#   kalvorin_add_program_targets()        kalvorin_pc, kalvorin_program, kalvorin_emulated_pc
#   kalvorin_text_font_table(VARIABLE)    finds the font, writes its table once, VARIABLE = the .cpp
#   kalvorin_generate_font_table(FONT_GZ OUTPUT_CPP SYMBOL)   the table of any PSF1 font

get_filename_component(KALVORIN_SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

# The program's own code, one folder a subsystem.
set(KALVORIN_PROGRAM_FOLDERS demo display geometry raster scene)

# A new .cpp file in one of these folders is found by the next build.
# (A script cannot ask for that, and needs not.)
if(CMAKE_SCRIPT_MODE_FILE)
  set(kalvorin_configure_depends)
else()
  set(kalvorin_configure_depends CONFIGURE_DEPENDS)
endif()
set(KALVORIN_PROGRAM_SOURCES)
foreach(folder ${KALVORIN_PROGRAM_FOLDERS})
  file(GLOB sources ${kalvorin_configure_depends} ${KALVORIN_SOURCE_DIR}/src/${folder}/*.cpp)
  list(APPEND KALVORIN_PROGRAM_SOURCES ${sources})
endforeach()
file(GLOB KALVORIN_EMULATED_PC_SOURCES ${kalvorin_configure_depends} ${KALVORIN_SOURCE_DIR}/src/pc_emulated/*.cpp)
unset(kalvorin_configure_depends)

# Run as a script: the program's sources on standard output.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  string(REPLACE ";" "\n" lines "${KALVORIN_PROGRAM_SOURCES}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${lines}")
  return()
endif()

# The program and what it runs on in the host builds, the page and the fuzz
# targets. KALVORIN_WARNINGS, when set, are the warnings of each.
function(kalvorin_add_program_targets)
  # The program's boundary: one header, the services of the PC that the
  # program calls. Implementations of it link this target; it links nothing.
  add_library(kalvorin_pc INTERFACE)
  target_include_directories(kalvorin_pc INTERFACE ${KALVORIN_SOURCE_DIR}/src)

  # The program's own code: portable to a freestanding 16-bit target, so no
  # heap, exceptions, iostreams or OS calls; every narrowing must be explicit.
  # It sees only its own folders and the boundary.
  add_library(kalvorin_program STATIC ${KALVORIN_PROGRAM_SOURCES})
  target_compile_options(kalvorin_program PRIVATE ${KALVORIN_WARNINGS} -Wconversion)
  target_link_libraries(kalvorin_program PUBLIC kalvorin_pc)

  # The emulated PC for hosts: text screen, BIOS keyboard, video modes, the
  # DAC, the retrace signal, display memory, heap and run-time errors, the
  # default palette and the US key table. It implements the program's
  # boundary and knows nothing of the program, files, libraries or the
  # command line.
  add_library(kalvorin_emulated_pc STATIC ${KALVORIN_EMULATED_PC_SOURCES})
  target_compile_options(kalvorin_emulated_pc PRIVATE ${KALVORIN_WARNINGS})
  target_link_libraries(kalvorin_emulated_pc PUBLIC kalvorin_pc)
endfunction()

# The 8x16 code-page-437 text font, from Debian's console-data package (or
# the file KALVORIN_TEXT_FONT names), as a table in the build folder:
# generated/front_ends/text_font_table.cpp, defining
# kalvorin::front_ends::text_font. Written once a build folder, however many
# targets ask.
function(kalvorin_text_font_table variable)
  find_file(KALVORIN_TEXT_FONT default8x16.psf.gz
    PATHS /usr/share/consolefonts /usr/share/kbd/consolefonts /usr/lib/kbd/consolefonts
    NO_DEFAULT_PATH)
  if(NOT KALVORIN_TEXT_FONT)
    message(FATAL_ERROR "The text font default8x16.psf.gz was not found in /usr/share/consolefonts: "
                        "install Debian's console-data package (apt-get install console-data), or set "
                        "KALVORIN_TEXT_FONT to the file.")
  endif()
  set(table ${CMAKE_BINARY_DIR}/generated/front_ends/text_font_table.cpp)
  get_property(written GLOBAL PROPERTY KALVORIN_TEXT_FONT_TABLE)
  if(NOT written)
    kalvorin_generate_font_table(${KALVORIN_TEXT_FONT} ${table} text_font)
    set_property(GLOBAL PROPERTY KALVORIN_TEXT_FONT_TABLE ${table})
  endif()
  set(${variable} ${table} PARENT_SCOPE)
endfunction()

# Turns a gzip-compressed PSF version 1 console font into a C++ table of 256
# glyphs of 16 rows, one byte a row, most significant bit leftmost.
#
# Runs at configure time: the font is checked (magic 36h 04h, 16 scan lines a
# glyph, at least 256 glyphs present) and a configure error names what is
# wrong. The generated file is rewritten only when its text changes, and the
# font file is a configure dependency, so a changed font reconfigures.
function(kalvorin_generate_font_table font_gz output_cpp symbol)
  find_program(KALVORIN_GZIP gzip)
  if(NOT KALVORIN_GZIP)
    message(FATAL_ERROR "The console font ${font_gz} is gzip-compressed, and no gzip program was found "
                        "(Debian's gzip package).")
  endif()

  get_filename_component(out_dir ${output_cpp} DIRECTORY)
  file(MAKE_DIRECTORY ${out_dir})
  set(psf ${out_dir}/font.psf)
  execute_process(COMMAND ${KALVORIN_GZIP} -dc ${font_gz}
                  OUTPUT_FILE ${psf} RESULT_VARIABLE gzip_result ERROR_VARIABLE gzip_error)
  if(NOT gzip_result EQUAL 0)
    message(FATAL_ERROR "Cannot decompress the console font ${font_gz}: ${gzip_error}")
  endif()

  # PSF1 header: 36h 04h, a mode byte, the glyph height.
  file(READ ${psf} header LIMIT 4 HEX)
  string(SUBSTRING "${header}" 0 4 magic)
  if(NOT magic STREQUAL "3604")
    message(FATAL_ERROR "${font_gz} is not a PSF version 1 font (it starts with ${header}, not 3604...).")
  endif()
  string(SUBSTRING "${header}" 6 2 height_hex)
  if(NOT height_hex STREQUAL "10")
    message(FATAL_ERROR "${font_gz} has glyphs of 0x${height_hex} scan lines; the text mode needs 16.")
  endif()

  # 256 glyphs of 16 bytes follow the header (a 512-glyph font has more; the
  # first 256 are the code page's characters).
  file(READ ${psf} glyphs OFFSET 4 LIMIT 4096 HEX)
  string(LENGTH "${glyphs}" length)
  if(NOT length EQUAL 8192)
    math(EXPR have "${length} / 2")
    message(FATAL_ERROR "${font_gz} is truncated: ${have} bytes of glyphs, 4096 needed.")
  endif()

  string(REGEX MATCHALL ".." bytes "${glyphs}")
  set(body "")
  set(row "")
  set(count 0)
  foreach(byte ${bytes})
    string(APPEND row "0x${byte},")
    math(EXPR count "${count} + 1")
    math(EXPR in_glyph "${count} % 16")
    if(in_glyph EQUAL 0)
      math(EXPR glyph "${count} / 16 - 1")
      string(APPEND body "    {${row}},  // ${glyph}\n")
      set(row "")
    endif()
  endforeach()

  get_filename_component(font_name ${font_gz} NAME)
  set(text "// Generated at configure time from ${font_name}; do not edit.\n")
  string(APPEND text "// The 256 glyphs of the 8x16 text-mode font: one byte a scan line, most\n")
  string(APPEND text "// significant bit leftmost.\n")
  string(APPEND text "#include <cstdint>\n\n")
  string(APPEND text "namespace kalvorin::front_ends {\n\n")
  string(APPEND text "extern const std::uint8_t ${symbol}[256][16];\n")
  string(APPEND text "const std::uint8_t ${symbol}[256][16] = {\n${body}};\n\n")
  string(APPEND text "}  // namespace kalvorin::front_ends\n")

  file(WRITE ${output_cpp}.new "${text}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different ${output_cpp}.new ${output_cpp})
  file(REMOVE ${output_cpp}.new ${psf})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${font_gz})
endfunction()
