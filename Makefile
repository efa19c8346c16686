# make demo   installs what is missing, builds and runs the demo
# make check  installs what is missing, builds and runs every test
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: demo check deps release debug bench clean

deps:
	@tools/install-deps.sh

release: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)

debug: deps
	cmake --preset debug >/dev/null
	cmake --build --preset debug -j $(JOBS)

demo: release
	./build/release/kalvorin

# Every test, in the release build and again under AddressSanitizer and
# UndefinedBehaviorSanitizer.
check: release debug
	ctest --preset release -j $(JOBS)
	ctest --preset debug -j $(JOBS)

bench: release
	./build/release/kalvorin_bench

clean:
	rm -rf build
