# The two commands of the README:
#   make run   - set up, build, and start the saver full screen under Wine
#   make test  - set up, build every preset and run every test
# Developer targets: make build, make gallery, make screenshots, make fuzz [FUZZ_SECONDS=600], make bench, make clean

JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 600
SOAK_MINUTES ?= 30
CMAKE ?= cmake
CTEST ?= ctest

.PHONY: run test setup build native win32 win64 test-native test-win32 test-win64 gallery screenshots strips fuzz bench dist soak repro clean

setup:
	@bash scripts/setup.sh

native: setup
	$(CMAKE) --preset native >/dev/null
	$(CMAKE) --build --preset native -j $(JOBS)

win32: native
	$(CMAKE) --preset win32 >/dev/null
	$(CMAKE) --build --preset win32 -j $(JOBS)

win64: native
	$(CMAKE) --preset win64 >/dev/null
	$(CMAKE) --build --preset win64 -j $(JOBS)

build: native win32 win64

run: win32
	@bash tests/harness/run-saver.sh

# make test builds the native tree's assets first (what the Windows presets embed), then the
# rest of the native tree and both Windows presets side by side, then dist; the test layers
# then run side by side too (tests/harness/run-all-tests.sh, which makes the sessions of Xvfb,
# wineserver and prefix that each layer needs). The presets are built here directly rather
# than through their targets, whose prerequisites would check the native tree again.
test: setup
	@$(CMAKE) --preset native >/dev/null && $(CMAKE) --build --preset native -j $(JOBS) --target vellmar_assets
	@( $(CMAKE) --build --preset native -j $(JOBS) ) & nat=$$!; \
	  ( $(CMAKE) --preset win32 >/dev/null && $(CMAKE) --build --preset win32 -j $(JOBS) ) & w32=$$!; \
	  ( $(CMAKE) --preset win64 >/dev/null && $(CMAKE) --build --preset win64 -j $(JOBS) ); w64=$$?; \
	  wait $$w32; r32=$$?; wait $$nat && [ $$r32 = 0 ] && [ $$w64 = 0 ]
	@bash scripts/dist.sh
	@bash tests/harness/run-all-tests.sh

gallery: native
	@bash tools/gallery.sh

screenshots: win32
	@bash tests/harness/session.sh python3 tools/screenshots.py

strips: win32
	@bash tests/harness/session.sh python3 tools/screenshots.py --along

fuzz: setup
	$(CMAKE) --preset fuzz >/dev/null
	$(CMAKE) --build --preset fuzz -j $(JOBS)
	@bash tests/harness/run-fuzzers.sh $(FUZZ_SECONDS)

bench: setup win32
	$(CMAKE) --preset bench >/dev/null
	$(CMAKE) --build --preset bench -j $(JOBS)
	@bash tests/harness/run-benchmarks.sh

dist: win32 win64
	@bash scripts/dist.sh

soak: win32
	@bash tests/harness/session.sh python3 tests/soak/soak.py --minutes $(SOAK_MINUTES)

repro: setup
	@bash scripts/repro-check.sh

clean:
	rm -rf build
