# Top-level wrapper: CMake + Ninja underneath.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all build deps test demo bench format clean test-sanitize test-tsan fuzz fuzz-build

all: build

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)

build: $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

deps:
	@tools/install-deps

test: deps
	$(MAKE) build
	$(MAKE) fuzz-build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

demo: deps
	$(MAKE) build
	BUILD="$(BUILD)" tools/demo

bench: deps
	$(MAKE) build
	$(BUILD)/pexa_bench
	PYTHONPATH=$(BUILD)/python /usr/bin/python3 bench/python_overhead.py
	$(BUILD)/pexa_ensemble_bench
	$(BUILD)/pexa_ensemble_paths_bench
	PYTHONPATH=$(BUILD)/python /usr/bin/python3 bench/ensemble/dask_bench.py
	PYTHONPATH=$(BUILD)/python /usr/bin/python3 bench/study_bench.py $(BUILD)/pexa_01
	PYTHONPATH=$(BUILD)/python /usr/bin/python3 bench/fit_bench.py
	PYTHONPATH=$(BUILD)/python /usr/bin/python3 bench/continuation_bench.py

test-sanitize: deps
	$(MAKE) build BUILD=build-sanitize CMAKE_FLAGS="-DPEXA_SANITIZE=ON -DPEXA_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo"
	ctest --test-dir build-sanitize --output-on-failure -j $(JOBS)

# The tests of what runs on several threads at once (the library's concurrent runs, the
# ensemble's pool, the cycle's analyses) under ThreadSanitizer, in a build of their own.
TSAN_BUILD ?= build-tsan
TSAN_TESTS = test_library test_ensemble test_cycle
test-tsan: deps
	cmake -S . -B $(TSAN_BUILD) -G Ninja -DPEXA_TSAN=ON -DPEXA_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target pexa_01 $(TSAN_TESTS)
	for t in $(TSAN_TESTS); do TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" $(TSAN_BUILD)/$$t || exit 1; done

# Fuzz targets: a clang build of their own in $(FUZZ_BUILD). `make fuzz` runs each target
# for FUZZ_SECONDS (FUZZ_JOBS at a time), keeping what it finds in $(FUZZ_BUILD)/work.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= 1
FUZZ_TARGETS = $(patsubst tests/fuzz/fuzz_%.cpp,%,$(wildcard tests/fuzz/fuzz_*.cpp))

$(FUZZ_BUILD)/build.ninja:
	CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DPEXA_FUZZ=ON -DPEXA_TESTS=OFF -DPEXA_BENCH=OFF

fuzz-build: $(FUZZ_BUILD)/build.ninja
	cmake --build $(FUZZ_BUILD) -j $(JOBS)

fuzz: deps
	$(MAKE) fuzz-build
	printf '%s\n' $(FUZZ_TARGETS) | xargs -P $(FUZZ_JOBS) -I{} tests/fuzz/run-fuzzer \
	  $(FUZZ_BUILD)/fuzz_{} tests/fuzz/corpus/{} $(FUZZ_SECONDS) $(FUZZ_BUILD)/work/{}

format:
	cmake -DSOURCE_DIR=$(CURDIR) -DFIX=ON -P cmake/check_format.cmake

clean:
	rm -rf build build-sanitize $(TSAN_BUILD) $(FUZZ_BUILD)

# Installation into PREFIX, and a Debian package of the same tree in $(BUILD).
PREFIX ?= /usr/local
.PHONY: install package
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

package: build
	cd $(BUILD) && cpack -G DEB
