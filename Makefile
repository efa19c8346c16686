# make demo   installs what is missing, builds and runs the demo
# make check  installs what is missing, builds and runs every test
# make fuzz   runs every fuzz target for FUZZ_SECONDS (default 60)
# make dos    builds build/dos/KALVORIN.EXE, the MS-DOS program
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_SECONDS ?= 60

.PHONY: demo check deps test-deps release debug bench clean valgrind fuzz dos

# What building and running needs (tools/packages/build.txt); everything
# the tests add too (every list in tools/packages/).
deps:
	@tools/install-deps.sh build

test-deps:
	@tools/install-deps.sh --all

release: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)

debug: deps
	cmake --preset debug >/dev/null
	cmake --build --preset debug -j $(JOBS)

demo: release
	./build/release/kalvorin

# Every test, in the release build and again under AddressSanitizer and
# UndefinedBehaviorSanitizer; then the headless demo under valgrind's
# memcheck, and every fuzz target for FUZZ_SECONDS.
check: test-deps release debug
	ctest --preset release -j $(JOBS)
	ctest --preset debug -j $(JOBS)
	tools/valgrind-run.sh build/release/kalvorin
	FUZZ_SECONDS=$(FUZZ_SECONDS) tools/fuzz.sh

# The headless demo under valgrind's memcheck: no error, no leak.
valgrind: test-deps release
	tools/valgrind-run.sh build/release/kalvorin

# The libFuzzer targets in fuzz/, built with clang, each for FUZZ_SECONDS
# (make fuzz FUZZ_SECONDS=3600 for a long run by hand).
fuzz: test-deps
	FUZZ_SECONDS=$(FUZZ_SECONDS) tools/fuzz.sh

# The MS-DOS program, from the same sources (tools/build-dos.sh); the list
# tools/packages/dos.txt adds the 16-bit compiler's libraries and DOSBox.
dos:
	@tools/install-deps.sh build dos
	tools/build-dos.sh build/dos

bench: test-deps release
	./build/release/kalvorin_bench

clean:
	rm -rf build
