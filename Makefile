# The two commands of the README: `make run` and `make test`.
# Both install what is missing first (scripts/bootstrap), then build with CMake and Ninja.

JOBS ?= $(shell nproc)
RELEASE := build/release
CHECKED := build/checked
# The window (540x960, resizable). `make run RUN_ARGS=--headless` plays without one.
RUN_ARGS ?=

.PHONY: run test soak bench fuzz golden bootstrap release checked format clean

bootstrap:
	@scripts/bootstrap

release: bootstrap
	@cmake -S . -B $(RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(RELEASE) -j $(JOBS)

# The test build runs with AddressSanitizer and UndefinedBehaviorSanitizer.
checked: bootstrap
	@cmake -S . -B $(CHECKED) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSQUASH_SANITIZE=ON >/dev/null
	@cmake --build $(CHECKED) -j $(JOBS)

run: release
	$(RELEASE)/app/squashdash $(RUN_ARGS)

test: checked
	cd $(CHECKED) && ctest --output-on-failure -j $(JOBS) -LE soak

# A thousand autoplay runs on one store, sanitized (minutes; not part of `make test`).
soak: checked
	cd $(CHECKED) && ctest --output-on-failure -L soak

# Records again the run summaries that the golden-summary tests compare (tests/app/golden/),
# after a change that alters runs on purpose; review the diff before committing it.
golden: checked
	cd $(CHECKED) && SQUASH_UPDATE_GOLDEN=1 tests/squashdash_tests --gtest_filter='Runs/GoldenSummary.*'

bench: release
	$(RELEASE)/bench/squashdash_bench

# Long fuzzing by hand with libFuzzer (clang, installed by `scripts/bootstrap fuzz`), one
# target at a time: levels, bodies, input_script or store_values. New inputs that find new
# paths go to build/fuzz/corpus/TARGET; copy the useful ones into tests/fuzz/corpus/TARGET.
#   make fuzz FUZZ_TARGET=bodies FUZZ_SECONDS=600
FUZZ := build/fuzz
FUZZ_TARGET ?= levels
FUZZ_SECONDS ?= 60
fuzz:
	@scripts/bootstrap fuzz
	@cmake -S . -B $(FUZZ) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
		-DSQUASH_SANITIZE=ON -DSQUASH_LIBFUZZER=ON -DSQUASH_BENCH=OFF >/dev/null
	@cmake --build $(FUZZ) -j $(JOBS) --target fuzz_$(FUZZ_TARGET)
	@mkdir -p $(FUZZ)/corpus/$(FUZZ_TARGET)
	$(FUZZ)/tests/fuzz/fuzz_$(FUZZ_TARGET) -max_total_time=$(FUZZ_SECONDS) -timeout=10 \
		-artifact_prefix=$(FUZZ)/ \
		$(FUZZ)/corpus/$(FUZZ_TARGET) tests/fuzz/corpus/$(FUZZ_TARGET)

format:
	@find engine game app platform tests bench -name '*.h' -o -name '*.cpp' | xargs clang-format -i

clean:
	rm -rf build
