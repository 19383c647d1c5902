# The user's entry point. Every target first installs what is missing.

JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
CMAKE_FLAGS := -DCMAKE_BUILD_TYPE=RelWithDebInfo

# configure_and_build(dir, extra cmake flags)
define configure_and_build
	cmake -S . -B $(1) $(CMAKE_FLAGS) $(2)
	cmake --build $(1) -j $(JOBS)
endef

# test_build(dir, sanitizer)
define test_build
	$(call configure_and_build,$(1),-DORVANTEL_WERROR=ON -DORVANTEL_SANITIZE=$(2))
	ctest --test-dir $(1) --output-on-failure -j $(JOBS)
endef

.PHONY: all build deps test demo run install package

all: build

deps:
	@sh scripts/install-deps

build: deps
	$(call configure_and_build,build,)

test: deps
	$(call test_build,build,)
	$(call test_build,build/asan,address)
	$(call test_build,build/tsan,thread)

demo: build
	@sh scripts/demo

run: build
	./build/bin/orvantel

# DESTDIR stages the install below another root, as packagers do:
# make install PREFIX=/usr DESTDIR=/tmp/stage
install: build
	DESTDIR="$(DESTDIR)" cmake --install build --prefix $(PREFIX)

# The Debian package, written to build/ (orvantel_<version>_<arch>.deb).
package: build
	cd build && cpack -G DEB
