# Set-up, build, run and test of smo on Debian 12. `make run` and `make test` do everything.
JOBS      ?= $(shell nproc)
BUILD     ?= build
ASAN      ?= build-asan
PACKAGES  := cmake g++ make pkg-config qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins \
             libgl-dev libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev rapidjson-dev \
             libboost-math-dev \
             fonts-dejavu-core fonts-liberation2 fonts-urw-base35 libqt6svg6 xvfb xauth imagemagick \
             python3-simpy3
CMAKE_FLAGS ?=

.PHONY: all deps build run test test-asan bench screenshots install clean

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

test-asan: deps
	cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=Debug -DSMO_SANITIZE=ON -DSMO_WITH_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(ASAN) -j $(JOBS)
	cd $(ASAN) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS)

bench: build
	$(BUILD)/bin/smo-bench

screenshots: build
	$(BUILD)/bin/smo-screenshots docs/screenshots

install: build
	cmake --install $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN)
