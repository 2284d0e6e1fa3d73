# The commands of the README: `make run`, `make web` and `make test`.
# All install what is missing first (scripts/bootstrap), then build with CMake and Ninja.

JOBS ?= $(shell nproc)
RELEASE := build/release
CHECKED := build/checked
# The web build (emscripten): the node build of the game and the page, from the same objects.
WASM := build/wasm
WEB := build/web
# The window (540x960, resizable). `make run RUN_ARGS=--headless` plays without one.
RUN_ARGS ?=
# `make web` serves the page here; HOST=0.0.0.0 serves a phone on the same network too.
HOST ?= 127.0.0.1
PORT ?= 8080
# Debian's emscripten optimises its JavaScript with the acorn of Debian's node modules.
export NODE_PATH := /usr/share/nodejs

.PHONY: run test check soak bench fuzz golden shots bootstrap release checked wasm web web-test format clean

bootstrap:
	@scripts/bootstrap

release: bootstrap
	@cmake -S . -B $(RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(RELEASE) -j $(JOBS)

# The test build runs with AddressSanitizer and UndefinedBehaviorSanitizer, at -O1 with line
# tables only (-g1): a sanitizer's report still names file:line of every frame, inlined ones
# too, and the build takes about half the time of -O2 with full debug information.
CHECKED_FLAGS := -O1 -g1 -DNDEBUG
checked: bootstrap
	@cmake -S . -B $(CHECKED) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSQUASH_SANITIZE=ON \
		"-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$(CHECKED_FLAGS)" >/dev/null
	@cmake --build $(CHECKED) -j $(JOBS)

run: release
	$(RELEASE)/app/squashdash $(RUN_ARGS)

# The native tests and, beside them, the web build's: the node build against the native
# binary, and the page in Debian's Chromium. The page's tests spend most of their time
# waiting for its frames, the native tests keep the cores busy, so the two run side by side;
# the web tests' report (also in build/checked/web-test.log) follows the native one.
test: checked wasm
	@$(MAKE) --no-print-directory web-test > $(CHECKED)/web-test.log 2>&1 & web=$$!; \
	(cd $(CHECKED) && ctest --output-on-failure -j $(JOBS) -LE soak); native=$$?; \
	wait $$web; browser=$$?; \
	echo "--- The web tests (build/checked/web-test.log):"; cat $(CHECKED)/web-test.log; \
	if [ $$native -ne 0 ]; then echo "make test: the native tests failed" >&2; fi; \
	if [ $$browser -ne 0 ]; then echo "make test: the web tests failed" >&2; fi; \
	[ $$native -eq 0 ] && [ $$browser -eq 0 ]

wasm: bootstrap
	@emcmake cmake -S . -B $(WASM) -G Ninja -DCMAKE_BUILD_TYPE=Release \
		-DSQUASH_PAGE_DIR=$(CURDIR)/$(WEB) >/dev/null
	@cmake --build $(WASM) -j $(JOBS)

# Builds the page into build/web/ and serves it in the foreground.
web: wasm
	@scripts/serve_web --host $(HOST) --port $(PORT) $(WEB)

web-test:
	SQUASH_NATIVE=$(CHECKED)/app/squashdash SQUASH_NODE=$(WASM)/app/squashdash.js \
		SQUASH_WEB=$(WEB) node --test --test-concurrency=1 tests/web/

# The fast inner loop: the checked build, then only the native tests that need no window,
# browser or fuzzing (labelled "fast"; no wasm or page tests).
check: checked
	cd $(CHECKED) && ctest --output-on-failure -j $(JOBS) -L fast

# A thousand autoplay runs on one store, sanitized (minutes; not part of `make test`).
soak: checked
	cd $(CHECKED) && ctest --output-on-failure -L soak

# Records again the run summaries that the golden-summary tests compare (tests/app/golden/),
# after a change that alters runs on purpose; review the diff before committing it.
golden: checked
	cd $(CHECKED) && SQUASH_UPDATE_GOLDEN=1 tests/squashdash_tests --gtest_filter='Runs/GoldenSummary.*'

bench: release
	$(RELEASE)/bench/squashdash_bench

# The picture tour: screenshots of scripted runs in the window (tests/shots/tour.json) and
# one contact sheet of them, build/shots/contact-sheet.png. Open it before and after a change
# to the looks. `make shots SHOTS="menu finish"` takes only those.
SHOTS ?=
shots: release
	@scripts/bootstrap shots
	@scripts/shots --jobs $(JOBS) $(SHOTS)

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

# Formats every C++ source (the repository's .clang-format); `make test` fails on a file that
# is not formatted (scripts/check_format).
FORMATTED := engine game app platform render tests bench
format: bootstrap
	@find $(FORMATTED) -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | xargs -0 clang-format -i

clean:
	rm -rf build
