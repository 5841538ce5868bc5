# Set-up, build, run and test of smo on Debian 12. `make run` and `make test` do everything.
JOBS      ?= $(shell nproc)
BUILD     ?= build
ASAN      ?= build-asan
FUZZ      ?= build-fuzz
TSAN      ?= build-tsan
FUZZ_SECONDS ?= 60
# Qt Charts' CMake files need Qt OpenGL's, which qt6-charts-dev does not pull in.
# poppler-utils: pdftotext and pdfinfo, with which the tests read the report's PDF back.
PACKAGES  := cmake g++ make pkg-config qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins \
             qt6-charts-dev libqt6opengl6-dev \
             libgl-dev libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev rapidjson-dev \
             libboost-math-dev clang-14 libclang-rt-14-dev llvm-14 \
             fonts-dejavu-core fonts-liberation2 fonts-urw-base35 libqt6svg6 xvfb xauth imagemagick \
             python3-simpy3 poppler-utils
CMAKE_FLAGS ?=

.PHONY: all deps build run test test-asan test-fuzz test-tsan fuzz bench screenshots install clean

all: build

# Installs only what is missing: `apt-get update` once, then the list; silent when all is there.
deps:
	@missing=$$(for p in $(PACKAGES); do \
	    dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed$$' || echo $$p; \
	  done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing:" $$missing; \
	  SUDO=$$( [ "$$(id -u)" = 0 ] || echo sudo ); \
	  $$SUDO apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -qq --no-install-recommends $$missing; \
	fi

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# Only the program itself, so that the window comes up soon on a fresh clone.
run: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target smo
	cd data && $(abspath $(BUILD))/bin/smo

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory test-asan
	$(MAKE) --no-print-directory test-fuzz

test-asan: deps
	cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=Debug -DSMO_SANITIZE=ON -DSMO_WITH_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(ASAN) -j $(JOBS)
	cd $(ASAN) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS)

# The fuzz harnesses (clang, libFuzzer, ASan+UBSan) in a tree of their own: ctest replays each
# corpus and fuzzes 10 s more; a crash fails. `make fuzz` fuzzes for FUZZ_SECONDS on all cores.
FUZZ_CMAKE = cmake -S . -B $(FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
	  -DSMO_FUZZ=ON -DSMO_WITH_GUI=OFF -DSMO_WITH_BENCH=OFF $(CMAKE_FLAGS)

test-fuzz: deps
	$(FUZZ_CMAKE)
	cmake --build $(FUZZ) --target smo_fuzzers -j $(JOBS)
	cd $(FUZZ) && ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-14/bin/llvm-symbolizer \
	  ctest --output-on-failure -j $(JOBS)

fuzz: deps
	$(FUZZ_CMAKE)
	cmake --build $(FUZZ) --target smo_fuzzers -j $(JOBS)
	tests/fuzz/RunFuzzers.sh $(FUZZ) $(FUZZ_SECONDS)

# ThreadSanitizer (the gate's compiler) over the model and smo-cli tests, then long streaming
# runs of smo-cli by hand; not part of `make test`.
test-tsan: deps
	cmake -S . -B $(TSAN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSMO_TSAN=ON -DSMO_WITH_GUI=OFF \
	  -DSMO_WITH_BENCH=OFF $(CMAKE_FLAGS)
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
