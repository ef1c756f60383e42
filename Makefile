# Thin front door over the CMake presets. `make run` is the main job, `make test`
# runs every test; both install missing Debian packages and build incrementally.
PRESET ?= default
BUILD  := build/$(PRESET)
JOBS   ?= $(shell nproc)

.PHONY: run test build configure deps asan tsan format clean

run: build
	$(BUILD)/tests/handoff_integration/handoff_integration

test: build
	ctest --preset $(PRESET) -j $(JOBS)

build: configure
	cmake --build --preset $(PRESET)

configure: deps
	@test -f $(BUILD)/build.ninja || cmake --preset $(PRESET)

deps:
	@scripts/ensure-deps.sh

asan:
	$(MAKE) test PRESET=asan

tsan:
	$(MAKE) test PRESET=tsan

format:
	git ls-files '*.cpp' '*.hpp' | xargs clang-format -i

clean:
	rm -rf build
