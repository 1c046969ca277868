# The two set-up commands of the README: `make run` and `make test`.
BUILD ?= build
JOBS  ?= $(shell nproc)
PKGS  := cmake ninja-build g++ make ccache sqlite3 qt6-base-dev qt6-base-dev-tools \
         qt6-multimedia-dev libqt6sql6-sqlite qt6-svg-dev libqt6svg6 libcurl4-openssl-dev \
         libssl-dev libgl-dev qt6-qpa-plugins \
         libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libx264-164 pkg-config \
         lld python3-pyftpdlib tzdata
SUDO  := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
# The compiler cache stays well inside a small build machine's disk (a build takes under 1 GB).
export CCACHE_MAXSIZE ?= 2G

.PHONY: deps configure build run test bench clean test-asan fuzz

deps:
	@missing=$$(for p in $(PKGS); do dpkg -s $$p >/dev/null 2>&1 || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	    echo "installing:" $$missing; \
	    $(SUDO) apt-get update && \
	    DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y $$missing; \
	fi

configure: deps
	@[ -f $(BUILD)/build.ninja ] || cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Only the client and its program files: a test that does not build must not keep it from starting.
run: configure
	cmake --build $(BUILD) -j $(JOBS) --target vexa
	$(BUILD)/bin/vexa

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

bench: configure
	cmake --build $(BUILD) -j $(JOBS) --target bench

# Every test under AddressSanitizer and UndefinedBehaviorSanitizer, in a build folder of its own.
ASAN_BUILD ?= build-asan
test-asan: deps
	@[ -f $(ASAN_BUILD)/build.ninja ] || cmake -S . -B $(ASAN_BUILD) -G Ninja \
	    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXA_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && QT_QPA_PLATFORM=offscreen \
	    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	    LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizer/lsan.supp:print_suppressions=0 \
	    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	    ctest --output-on-failure -j $(JOBS)

# Each reader's harness under libFuzzer for FUZZ_SECONDS, in a build folder of its own.
FUZZ_BUILD   ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_PKGS := clang libfuzzer-14-dev
fuzz: deps
	@missing=$$(for p in $(FUZZ_PKGS); do dpkg -s $$p >/dev/null 2>&1 || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	    $(SUDO) apt-get update && \
	    DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y $$missing; \
	fi
	@[ -f $(FUZZ_BUILD)/build.ninja ] || CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja \
	    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXA_FUZZ=ON -DBUILD_TESTING=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers
	tests/fuzz/run-fuzzers.sh $(FUZZ_BUILD)/fuzz $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
