# Thin front door over the CMake presets. `make run` is the main job: it builds only
# the integration executable and the reference rook.exe, and passes ARGS to the
# executable (make run ARGS="--format junit"); a filter that selects no case fails.
# `make test` builds everything and runs every test, the integration suite once
# (CTEST_ARGS= also runs the whole-suite checks). Both install missing Debian
# packages and build incrementally. `make test PRESET=clang` builds and tests with
# clang 16; `make fuzz` runs each libFuzzer target of that build for FUZZ_SECONDS.
PRESET ?= default
BUILD  := build/$(PRESET)
JOBS   ?= $(shell nproc)
# Tests mostly wait on their programs and time limits, not on a core: twice as many
# as there are cores keep both busy. The sanitizer presets, slower per test, use JOBS.
# The portable back ends ask ps(1) what Linux reads from /proc, and ps reads every
# process on the machine: there the tests keep to one at a time per core, or a loaded
# machine makes a sound rook.exe miss its own bounds.
TEST_JOBS ?= $(shell echo $$(( $$(nproc) * $(if $(filter posix,$(PRESET)),1,2) )))
ARGS   ?=
CTEST_ARGS ?= -LE whole_suite
FUZZ_SECONDS ?= 60
# The clang preset needs clang 16 and its sanitizer runtimes besides the usual packages.
DEPS_FLAGS := $(if $(filter clang,$(PRESET)),--clang)

.PHONY: run test build configure configure-main deps deps-test asan tsan fuzz format clean

run: configure-main
	cmake --build --preset $(PRESET) --target handoff_integration
	$(BUILD)/tests/handoff_integration/handoff_integration --fail-if-no-tests $(ARGS)

test: build
	ctest --preset $(PRESET) -j $(TEST_JOBS) $(CTEST_ARGS)

build: configure
	cmake --build --preset $(PRESET)

# A build directory made by `make run` has no tests; `make test` turns them on.
configure: deps-test
	@grep -qs '^BUILD_TESTING:BOOL=ON' $(BUILD)/CMakeCache.txt || cmake --preset $(PRESET) -DBUILD_TESTING=ON

configure-main: deps
	@test -f $(BUILD)/build.ninja || cmake --preset $(PRESET) -DBUILD_TESTING=OFF

deps:
	@scripts/ensure-deps.sh $(DEPS_FLAGS)

deps-test:
	@scripts/ensure-deps.sh --tests $(DEPS_FLAGS)

asan:
	$(MAKE) test PRESET=asan TEST_JOBS=$(JOBS)

tsan:
	$(MAKE) test PRESET=tsan TEST_JOBS=$(JOBS)

fuzz:
	$(MAKE) configure PRESET=clang
	cmake --build --preset clang --target fuzz_targets
	scripts/fuzz.sh build/clang $(FUZZ_SECONDS)

# Everything, cross-built for Windows with MinGW-w64 in build/windows, and every test
# run under Wine, in a prefix of that directory. Wine's programs wait on one server
# per prefix, so these keep to one test per core. Under load Wine now and then fails
# to start a program ("Internal error", os error 1359) or leaves one waiting on an
# idle server: a test that fails is run again, at most twice. Wine's server outlives
# the tests by a few seconds; it is waited for.
WINDOWS_TEST_JOBS ?= $(JOBS)
.PHONY: test-windows
test-windows:
	@scripts/ensure-deps.sh --windows
	@test -f build/windows/build.ninja || cmake --preset windows
	cmake --build --preset windows
	ctest --preset windows -j $(WINDOWS_TEST_JOBS) --repeat until-pass:3 $(CTEST_ARGS); status=$$?; \
	  WINEPREFIX=$(CURDIR)/build/windows/wine-prefix wineserver -w; exit $$status

format:
	git ls-files '*.cpp' '*.hpp' | xargs clang-format -i

clean:
	rm -rf build
