# Turns a gzip-compressed PSF version 1 console font into a C++ table of 256
# glyphs of 16 rows, one byte a row, most significant bit leftmost.
#
#   kalvorin_generate_font_table(FONT_GZ OUTPUT_CPP SYMBOL)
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
