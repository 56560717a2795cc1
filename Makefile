# Entry points. Each one installs what it needs first (scripts/install-deps.sh
# is quiet when everything is there), then configures and builds with Ninja.
BUILD ?= build
JOBS ?= 2
# ccache, where installed, makes a rebuild in a fresh clone cheap; nothing needs it.
LAUNCHER := $(if $(shell command -v ccache 2>/dev/null),-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache,)
# The benchmarks are built by `make bench` only (in their Release folder):
# no test runs them, and they would lengthen every test build.
CONFIGURE = cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSAVIEW_BUILD_BENCH=OFF $(LAUNCHER)

.PHONY: deps configure build run test test-asan test-tsan fuzz bench screenshots clean

deps:
	bash scripts/install-deps.sh

configure: deps
	$(CONFIGURE) >/dev/null

build: configure
	ninja -C $(BUILD) -j$(JOBS)

run: configure
	ninja -C $(BUILD) -j$(JOBS) tessaview
	./$(BUILD)/tessaview

test: configure
	ninja -C $(BUILD) -j$(JOBS)
	QT_QPA_PLATFORM=offscreen ctest --test-dir $(BUILD) --output-on-failure -j1

# Sanitizer builds, each in its own folder: Debug with -O1 keeps the
# assertions on and the runs bearable. Neither is part of CI (time).
SANITIZER_CONFIGURE = -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DTESSAVIEW_BUILD_BENCH=OFF $(LAUNCHER)
SANITIZER_ENV = QT_QPA_PLATFORM=offscreen QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox
ASAN_ENV = $(SANITIZER_ENV) \
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/sanitizers/lsan.supp:print_suppressions=0
TSAN_ENV = $(SANITIZER_ENV) \
  TSAN_OPTIONS="suppressions=$(CURDIR)/scripts/sanitizers/tsan.supp halt_on_error=1 second_deadlock_stack=1"
# The suites that run worker threads: capture, runner, device list, names,
# loader, workers, update check.
TSAN_TESTS = tst_capture_e2e tst_captureresume tst_logcatthread tst_commandrunner tst_workerthreads \
  tst_parallelfor tst_appnames tst_logfile tst_devices_e2e tst_tablerows \
  tst_capture tst_devicelist tst_devicecommands tst_packagelistform tst_logfiles tst_updatequestion

test-asan: deps
	cmake -S . -B $(BUILD)-asan $(SANITIZER_CONFIGURE) -DTESSAVIEW_SANITIZE=address,undefined >/dev/null
	ninja -C $(BUILD)-asan -j$(JOBS)
	$(ASAN_ENV) ctest --test-dir $(BUILD)-asan --output-on-failure -j1

test-tsan: deps
	cmake -S . -B $(BUILD)-tsan $(SANITIZER_CONFIGURE) -DTESSAVIEW_SANITIZE=thread >/dev/null
	ninja -C $(BUILD)-tsan -j$(JOBS) fakeadb tessaview-cli $(TSAN_TESTS)
	$(TSAN_ENV) ctest --test-dir $(BUILD)-tsan --output-on-failure -j1 --timeout 900 -R '^($(subst $(eval) ,|,$(strip $(TSAN_TESTS))))$$'

# Every fuzz target for FUZZ_SECONDS with ASan and UBSan, two at a time.
# libFuzzer needs clang; the normal build replays the seed corpora instead.
FUZZ_SECONDS ?= 60
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(BUILD)-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(LAUNCHER) \
	  -DTESSAVIEW_FUZZ=ON -DTESSAVIEW_SANITIZE=address,undefined \
	  -DTESSAVIEW_BUILD_UI=OFF -DTESSAVIEW_BUILD_TESTS=OFF -DTESSAVIEW_BUILD_BENCH=OFF >/dev/null
	ninja -C $(BUILD)-fuzz -j$(JOBS) fuzz_all
	bash scripts/fuzz.sh $(BUILD)-fuzz $(FUZZ_SECONDS)

# The widgets are built too, for the benchmarks of the windows; only the
# benchmarks and what they link are built.
bench: deps
	cmake -S . -B $(BUILD)-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSAVIEW_BUILD_UI=ON -DTESSAVIEW_BUILD_TESTS=OFF $(LAUNCHER) >/dev/null
	ninja -C $(BUILD)-release -j$(JOBS) benchmarks
	@for b in $$(find $(BUILD)-release/bench -maxdepth 1 -type f -executable -name 'bench_*' | sort); do \
	  echo "== $$b"; $$b || exit 1; done

screenshots: configure
	ninja -C $(BUILD) -j$(JOBS) tessaview fakeadb
	bash scripts/screenshot.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(BUILD)-release $(BUILD)-asan $(BUILD)-tsan $(BUILD)-fuzz
