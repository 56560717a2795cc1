# Entry points. Each one installs what it needs first (scripts/install-deps.sh
# is quiet when everything is there), then configures and builds with Ninja.
BUILD ?= build
JOBS ?= 2
# ccache, where installed, makes a rebuild in a fresh clone cheap; nothing needs it.
LAUNCHER := $(if $(shell command -v ccache 2>/dev/null),-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache,)
CONFIGURE = cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(LAUNCHER)

.PHONY: deps configure build run test bench screenshots clean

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
	rm -rf $(BUILD) $(BUILD)-release
