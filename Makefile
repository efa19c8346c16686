# make demo   installs what is missing, builds and runs the demo
# make check  installs what is missing, builds and runs every test
# make fuzz   runs every fuzz target for FUZZ_SECONDS (default 60), JOBS at a time
# make web    builds the web page, build/web/index.html
# make install  builds and installs kalvorin under PREFIX (default /usr/local)
# make uninstall removes what make install installed
# make deb    builds the Debian package, build/deb/kalvorin_VERSION_ARCH.deb
# make dos    builds build/dos/KALVORIN.EXE, the MS-DOS program
# make format lays out every C++ file as .clang-format says
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_SECONDS ?= 60
PREFIX ?= /usr/local

.PHONY: demo check deps test-deps web-deps release debug web bench clean valgrind fuzz install uninstall deb dos format

# What building and running needs (tools/packages/build.txt); everything
# the tests add too (every list in tools/packages/).
deps:
	@tools/install-deps.sh build

test-deps:
	@tools/install-deps.sh --all

web-deps:
	@tools/install-deps.sh build web

release: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)

debug: deps
	cmake --preset debug >/dev/null
	cmake --build --preset debug -j $(JOBS)

# The web page: the program and the emulated PC in WebAssembly, in one file
# (the web preset, with tools/web/wasm32-wasi.cmake).
web: web-deps
	cmake --preset web >/dev/null
	cmake --build --preset web -j $(JOBS)

# Closing the window (exit code 255, as Ctrl-Break) is the usual end. Where
# nothing can run (no display, and no terminal to run in), it says why and
# what to run instead, and fails. It builds only the program it runs (not
# the tests and benchmarks), and prints nothing of the build when there is
# nothing to build (tools/demo/run.sh).
demo: deps
	@cmake --preset release >/dev/null
	@tools/demo/run.sh release $(JOBS)

# Every test, in the release build and again under AddressSanitizer and
# UndefinedBehaviorSanitizer; then the headless demo under valgrind's
# memcheck, the web page in chromium, the Debian package (built as make deb
# builds it, then unpacked and run: under a minute on two cores), and every
# fuzz target for FUZZ_SECONDS, JOBS targets side by side.
check: test-deps release debug web
	ctest --preset release -j $(JOBS)
	ctest --preset debug -j $(JOBS)
	tests/front_ends/browser/run.sh build/web/index.html build/release/kalvorin
	tools/check/valgrind.sh build/release/kalvorin
	JOBS=$(JOBS) timeout 600 tests/package/deb_run.sh . build/package-test
	FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_JOBS=$(JOBS) tools/fuzz/run.sh

# The headless demo under valgrind's memcheck: no error, no leak.
valgrind: test-deps release
	tools/check/valgrind.sh build/release/kalvorin

# The libFuzzer targets in fuzz/, built with clang (the fuzz preset), each
# for FUZZ_SECONDS side by side, JOBS at a time (make fuzz FUZZ_SECONDS=3600
# for a long run by hand).
fuzz: test-deps
	FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_JOBS=$(JOBS) tools/fuzz/run.sh

# PREFIX/bin/kalvorin, its manual page in PREFIX/share/man/man1, and the
# documents in PREFIX/share/doc/kalvorin (DESTDIR, when set, is put before
# PREFIX, as for packaging).
install: release
	cmake --install build/release --prefix "$(PREFIX)"

# What make install put in place, as build/release/install_manifest.txt
# lists it.
uninstall:
	tools/uninstall.sh build/release

# The Debian package, with debhelper and CMake (debian/), in a copy of the
# source tree, checked by lintian (tools/deb/build.sh):
# build/deb/kalvorin_VERSION_ARCH.deb.
deb:
	@tools/install-deps.sh build dos deb
	JOBS=$(JOBS) tools/deb/build.sh build/deb

# The MS-DOS program, from the same sources (tools/dos/build.sh); the list
# tools/packages/dos.txt adds the 16-bit compiler's libraries and DOSBox.
dos:
	@tools/install-deps.sh build dos
	tools/dos/build.sh build/dos

bench: test-deps release
	./build/release/kalvorin_bench

clean:
	rm -rf build

# Every C++ source and header laid out as .clang-format says (the test
# format/check fails on one that is not).
format:
	find src tests bench fuzz \( -name '*.cpp' -o -name '*.h' \) -not -path '*/node_modules/*' -print0 | xargs -0 clang-format -i
