# Set-up, build, run and test of smo on Debian 12. `make run` and `make test` do everything.
JOBS      ?= $(shell nproc)
BUILD     ?= build
ASAN      ?= build-asan
FUZZ      ?= build-fuzz
TSAN      ?= build-tsan
FUZZ_SECONDS ?= 60
# What the program needs to be built and to run: the compiler, Qt 6 with its platform, SVG and
# Russian translation plugins, the header-only libraries, the fonts of its windows. Qt Charts'
# CMake files need Qt OpenGL's, which qt6-charts-dev does not pull in.
PACKAGES  := cmake g++ make pkg-config qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins \
             qt6-charts-dev libqt6opengl6-dev libgl-dev libqt6svg6 qt6-translations-l10n \
             libcli11-dev rapidjson-dev libboost-math-dev \
             fonts-dejavu-core fonts-liberation2 fonts-urw-base35
# What the developers need beside it: the test and benchmark libraries, clang and its
# sanitizers for the fuzzers, a display and ImageMagick for screenshots, the SimPy peer of the
# benchmarks, the manual page generator, the package checkers, and poppler-utils (pdftotext,
# pdfinfo) with which the tests read the report's PDF back, and clang-format for the style.
DEV_PACKAGES := libgtest-dev libgmock-dev libbenchmark-dev clang-14 libclang-rt-14-dev llvm-14 \
             xvfb xauth imagemagick python3-simpy3 help2man lintian appstream \
             desktop-file-utils bash-completion poppler-utils clang-format
CMAKE_FLAGS ?=

# The C++ sources that the style (.clang-format) covers: every tracked .cpp and .h.
SOURCES = $(shell git ls-files '*.cpp' '*.h' 2>/dev/null)

.PHONY: all deps deps-dev format format-check build run package test test-asan test-fuzz test-tsan fuzz bench screenshots install clean

all: build

# Installs only what is missing: `apt-get update` once, then the list; silent when all is there.
define INSTALL_MISSING
	@missing=$$(for p in $(1); do \
	    dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed$$' || echo $$p; \
	  done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing:" $$missing; \
	  SUDO=$$( [ "$$(id -u)" = 0 ] || echo sudo ); \
	  $$SUDO apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -qq --no-install-recommends $$missing; \
	fi
endef

deps:
	$(call INSTALL_MISSING,$(PACKAGES))

deps-dev: deps
	$(call INSTALL_MISSING,$(DEV_PACKAGES))

# The style of every source, applied (`make format`) or checked as CI does (`make format-check`).
format: deps-dev
	clang-format -i $(SOURCES)

format-check: deps-dev
	clang-format --dry-run --Werror $(SOURCES)

# A first configure by `make run` leaves out the tests and benchmarks, whose libraries only
# `make deps-dev` installs; `make build` turns them on.
$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DSMO_WITH_BENCH=OFF \
	  $(CMAKE_FLAGS)

build: deps-dev
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON -DSMO_WITH_BENCH=ON \
	  -DSMO_WERROR=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

# Only the program itself, so that the window comes up soon on a fresh clone.
run: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target smo
	cd data && $(abspath $(BUILD))/bin/smo

# The Debian package build/smo_<version>_amd64.deb, then the checks a distribution makes:
# lintian, the AppStream data and the desktop entry, each without a warning.
package: build
	cd $(BUILD) && rm -f smo_*.deb && cpack -G DEB
	lintian --fail-on error,warning $(BUILD)/smo_*.deb
	appstreamcli validate --no-net $(BUILD)/packaging/*.metainfo.xml
	desktop-file-validate forms/smo.desktop

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory test-asan
	$(MAKE) --no-print-directory test-fuzz

test-asan: deps-dev
	cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=Debug -DSMO_SANITIZE=ON -DSMO_WITH_BENCH=OFF \
	  -DSMO_WERROR=ON $(CMAKE_FLAGS)
	cmake --build $(ASAN) -j $(JOBS)
	cd $(ASAN) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS)

# The fuzz harnesses (clang, libFuzzer, ASan+UBSan) in a tree of their own: ctest replays each
# corpus and fuzzes 10 s more; a crash fails. `make fuzz` fuzzes for FUZZ_SECONDS on all cores.
FUZZ_CMAKE = cmake -S . -B $(FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
	  -DSMO_FUZZ=ON -DSMO_WITH_GUI=OFF -DSMO_WITH_BENCH=OFF -DSMO_WERROR=ON $(CMAKE_FLAGS)

test-fuzz: deps-dev
	$(FUZZ_CMAKE)
	cmake --build $(FUZZ) --target smo_fuzzers -j $(JOBS)
	cd $(FUZZ) && ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-14/bin/llvm-symbolizer \
	  ctest --output-on-failure -j $(JOBS)

fuzz: deps-dev
	$(FUZZ_CMAKE)
	cmake --build $(FUZZ) --target smo_fuzzers -j $(JOBS)
	tests/fuzz/RunFuzzers.sh $(FUZZ) $(FUZZ_SECONDS)

# ThreadSanitizer (the gate's compiler) over the model and smo-cli tests, then long streaming
# runs of smo-cli by hand; not part of `make test`.
test-tsan: deps-dev
	cmake -S . -B $(TSAN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSMO_TSAN=ON -DSMO_WITH_GUI=OFF \
	  -DSMO_WITH_BENCH=OFF -DSMO_WERROR=ON $(CMAKE_FLAGS)
	cmake --build $(TSAN) -j $(JOBS)
	cd $(TSAN) && TSAN_OPTIONS=halt_on_error=1:exitcode=66:second_deadlock_stack=1 \
	  ctest --output-on-failure -j $(JOBS)
	tests/tsan/LongManualRun.sh $(TSAN)

bench: build
	$(BUILD)/bin/smo-bench

screenshots: build
	$(BUILD)/bin/smo-screenshots docs/screenshots

install: build
	cmake --install $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN) $(FUZZ) $(TSAN)
