# Thin wrappers over CMake + Ninja.
#   make run    build (release) and start the sandbox and Orvanta pointed at it
#   make run-real  build (release) and start Orvanta against the real marketplace
#   make test   build with sanitizers and run every test
#   make bench  build (release) and run the benchmarks
#   make smoke  build the tests without sanitizers and run the web engine's smoke test

JOBS        ?= $(shell nproc)
# Test cases spend much of their time waiting (the sandbox's replies, the
# windows' timers, a child program's start-up), so twice as many run as
# there are cores.
TEST_JOBS   ?= $(shell echo $$(( $$(nproc) * 2 )))
TEST_DIR    := build/test
RELEASE_DIR := build/release
SMOKE_DIR   := build/smoke
export CCACHE_DIR   ?= $(HOME)/.cache/ccache
# A header changed while a compile runs must not be cached under its new
# content: ccache keeps its mtime and ctime checks.
export CCACHE_SLOPPINESS := pch_defines,time_macros
export CCACHE_MAXSIZE ?= 5G
# Depend mode: a miss compiles once, without a preprocessor run to hash.
export CCACHE_DEPEND ?= 1
# Paths are hashed relative to the checkout, so two clones share the cache.
export CCACHE_BASEDIR ?= $(CURDIR)

.PHONY: deps run run-real test smoke bench build-test build-release clean

deps:
	@bash scripts/deps

$(TEST_DIR)/build.ninja:
	cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORV_SANITIZE=ON -DORV_BENCH=OFF

$(RELEASE_DIR)/build.ninja:
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORV_TESTS=OFF

build-test: deps $(TEST_DIR)/build.ninja
	cmake --build $(TEST_DIR) -j $(JOBS)

build-release: deps $(RELEASE_DIR)/build.ninja
	cmake --build $(RELEASE_DIR) -j $(JOBS)

test: build-test
	cd $(TEST_DIR) && ctest -j $(TEST_JOBS) --output-on-failure --timeout 300

$(SMOKE_DIR)/build.ninja:
	cmake -S . -B $(SMOKE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORV_BENCH=OFF

smoke: deps $(SMOKE_DIR)/build.ninja
	cmake --build $(SMOKE_DIR) -j $(JOBS) --target test_webconsent
	cd $(SMOKE_DIR) && ctest -L webengine --output-on-failure

run: build-release
	bash scripts/run

run-real: build-release
	bash scripts/run --real

bench: build-release
	@for b in $(RELEASE_DIR)/bench/bench_*; do [ -f "$$b" ] && [ -x "$$b" ] && "$$b"; done; true

clean:
	rm -rf build
