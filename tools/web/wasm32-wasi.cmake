# CMake toolchain for the web page: Debian's clang 19 and lld 19 compiling
# for wasm32-wasi against Debian's wasi-libc and the wasm32 builds of libc++
# (packages clang-19, lld-19, wasi-libc, libc++-19-dev-wasm32,
# libclang-rt-19-dev-wasm32; tools/packages/web.txt).
#
#   cmake --preset web        (CMakePresets.json; make web)
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
find_program(KALVORIN_WASM_CXX NAMES clang++-19 REQUIRED)
set(CMAKE_CXX_COMPILER ${KALVORIN_WASM_CXX})
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
set(CMAKE_EXECUTABLE_SUFFIX .wasm)
# wasm-ld is found by clang itself (lld-19's wasm-ld-19 as wasm-ld).
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
