# The user's entry point. Every target first installs what it is missing:
# the programs' targets only the build's packages, the contributors' targets
# (test, fuzz, bench, windows) the test suite's as well (scripts/install-deps).

JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
CMAKE_FLAGS := -DCMAKE_BUILD_TYPE=RelWithDebInfo
# build/ is first configured without the test suite, whose packages a user
# of the programs does not need; once `make test` has configured it with
# the tests, it keeps them.
BUILD_FLAGS := $(if $(wildcard build/CMakeCache.txt),,-DBUILD_TESTING=OFF)

# configure_and_build(dir, extra cmake flags)
define configure_and_build
	cmake -S . -B $(1) $(CMAKE_FLAGS) $(2)
	cmake --build $(1) -j $(JOBS)
endef

# test_build(dir, sanitizer)
define test_build
	$(call configure_and_build,$(1),-DBUILD_TESTING=ON -DORVANTEL_WERROR=ON -DORVANTEL_SANITIZE=$(2))
	ctest --test-dir $(1) --output-on-failure -j $(JOBS)
endef

# fuzz_run(seconds): builds the libFuzzer targets with clang in $(FUZZ_DIR) and
# runs them on a corpus kept there, seeded from tests/fuzz/corpus.
define fuzz_run
	cmake -S tests/fuzz -B $(FUZZ_DIR) $(CMAKE_FLAGS) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
	cmake --build $(FUZZ_DIR) -j $(JOBS)
	mkdir -p $(FUZZ_DIR)/corpus && cp -n tests/fuzz/corpus/* $(FUZZ_DIR)/corpus/
	$(FUZZ_DIR)/bin/fuzz_server_frames -max_total_time=$(1) -max_len=70000 -artifact_prefix=$(FUZZ_DIR)/ $(FUZZ_DIR)/corpus
endef
FUZZ_SECONDS ?= 60
FUZZ_DIR ?= build/fuzz

# The Windows build: cross-compiled with mingw-w64 into build/windows, with
# the zip build/windows/orvantel-<version>-win64.zip. INIH_SOURCE names a
# local copy of the inih r55 release, which Windows compiles from source;
# unset, the release is downloaded from inih's repository.
WINDOWS_DIR := build/windows
INIH_SOURCE ?=
# windows_build(extra cmake flags)
define windows_build
	$(call configure_and_build,$(WINDOWS_DIR),-DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-x86_64.cmake -DORVANTEL_WERROR=ON -DINIH_SOURCE=$(if $(INIH_SOURCE),$(abspath $(INIH_SOURCE))) $(1))
endef

.PHONY: all build deps package-deps test-deps test demo run install package windows
.PHONY: fuzz bench

all: build

deps:
	@sh scripts/install-deps build
package-deps:
	@sh scripts/install-deps package
test-deps:
	@sh scripts/install-deps test

build: deps
	$(call configure_and_build,build,$(BUILD_FLAGS))

test: test-deps
	$(call test_build,build,)
	$(call test_build,build/asan,address)
	$(call test_build,build/tsan,thread)
	$(call fuzz_run,5)
	$(call windows_build,-DORVANTEL_HOST_BIN_DIR=$(CURDIR)/build/bin)
	ctest --test-dir $(WINDOWS_DIR) --output-on-failure -j $(JOBS)

windows: test-deps
	$(call windows_build,)

fuzz: test-deps
	$(call fuzz_run,$(FUZZ_SECONDS))

# Measures the program against the stand-ins in seven states, the tray
# program idle beside it, how soon it shows and sends what it learns beside
# the program built from BENCH_BASE (the code before the change signal;
# unpacked and built under build/bench/base), discovery on a network of
# namespaces (root; about ten minutes), and how soon cover art found on the
# SteamGridDB stand-in reaches Discord: one table on the screen, the same in
# build/bench/results.json.
BENCH_BASE ?= c547930
BENCH_BASE_DIR := build/bench/base
bench: build test-deps
	rm -rf $(BENCH_BASE_DIR)/src && mkdir -p $(BENCH_BASE_DIR)/src
	git archive $(BENCH_BASE) | tar -x -C $(BENCH_BASE_DIR)/src
	cmake -S $(BENCH_BASE_DIR)/src -B $(BENCH_BASE_DIR)/build $(CMAKE_FLAGS) -DBUILD_TESTING=OFF
	cmake --build $(BENCH_BASE_DIR)/build -j $(JOBS) --target orvantel
	python3 bench/run_bench.py --bin-dir build/bin --old-bin-dir $(BENCH_BASE_DIR)/build/bin --out build/bench/results.json

demo: build
	@sh scripts/demo

run: build
	./build/bin/orvantel

# DESTDIR stages the install below another root, as packagers do:
# make install PREFIX=/usr DESTDIR=/tmp/stage
install: build
	DESTDIR="$(DESTDIR)" cmake --install build --prefix $(PREFIX)

# The Debian package, written to build/ (orvantel_<version>_<arch>.deb),
# checked by lintian when it is installed (make test installs it).
package: build package-deps
	rm -f build/orvantel_*.deb
	cd build && cpack -G DEB
	@if command -v lintian >/dev/null 2>&1; then \
		echo "lintian build/orvantel_*.deb"; lintian --fail-on error,warning build/orvantel_*.deb; \
	else echo "lintian is not installed: the package is not checked"; fi
