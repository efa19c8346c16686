# The SDL2 window front end: included by the top-level CMakeLists when
# KALVORIN_WINDOW is ON.

find_package(SDL2 CONFIG QUIET)
if(NOT TARGET SDL2::SDL2)
  message(FATAL_ERROR "The window front end needs SDL2's development files: install Debian's libsdl2-dev "
                      "package (apt-get install libsdl2-dev), or configure with -DKALVORIN_WINDOW=OFF.")
endif()

# The text mode's 8x16 code-page-437 font, from Debian's console-data package,
# compiled into the binary.
find_file(KALVORIN_TEXT_FONT default8x16.psf.gz
  PATHS /usr/share/consolefonts /usr/share/kbd/consolefonts /usr/lib/kbd/consolefonts
  NO_DEFAULT_PATH)
if(NOT KALVORIN_TEXT_FONT)
  message(FATAL_ERROR "The window's text font default8x16.psf.gz was not found in /usr/share/consolefonts: "
                      "install Debian's console-data package (apt-get install console-data), or set "
                      "KALVORIN_TEXT_FONT to the file.")
endif()
include(${CMAKE_SOURCE_DIR}/tools/psf_font.cmake)
set(KALVORIN_FONT_CPP ${CMAKE_BINARY_DIR}/generated/platform/window_font_table.cpp)
kalvorin_generate_font_table(${KALVORIN_TEXT_FONT} ${KALVORIN_FONT_CPP} text_font)

file(GLOB KALVORIN_WINDOW_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/window*.cpp)
add_library(kalvorin_window STATIC ${KALVORIN_WINDOW_SOURCES} ${KALVORIN_FONT_CPP})
target_include_directories(kalvorin_window PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_compile_options(kalvorin_window PRIVATE ${KALVORIN_WARNINGS})
target_link_libraries(kalvorin_window PUBLIC kalvorin_platform SDL2::SDL2)

target_link_libraries(kalvorin PRIVATE kalvorin_window)
target_compile_definitions(kalvorin PRIVATE KALVORIN_HAVE_WINDOW=1)
