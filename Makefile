# The two set-up commands of the README: `make run` and `make test`.
BUILD ?= build
JOBS  ?= $(shell nproc)
PKGS  := cmake ninja-build g++ make ccache sqlite3 qt6-base-dev qt6-base-dev-tools \
         qt6-multimedia-dev libqt6sql6-sqlite libsqlite3-dev qt6-svg-dev libqt6svg6 \
         libcurl4-openssl-dev libssl-dev libgl-dev qt6-qpa-plugins \
         libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libx264-164 pkg-config \
         lld python3-pyftpdlib tzdata xvfb openbox x11-utils \
         libblkid-dev zlib1g-dev e2fsprogs xfsprogs btrfs-progs faketime
SUDO  := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
# The compiler cache stays well inside a small build machine's disk (a build takes under 1 GB).
export CCACHE_MAXSIZE ?= 2G

.PHONY: deps configure build run test bench clean test-asan test-asan-lifetime fuzz faults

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
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) -LE faults

bench: configure
	cmake --build $(BUILD) -j $(JOBS) --target bench

# The client's scripted lives with their file calls failing: a few of each kind, then every
# call in turn (tests/faults).
faults: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -L faults
	cmake --build $(BUILD) -j $(JOBS) --target faults

SANITIZER_ENV := QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
    LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizer/lsan.supp:print_suppressions=0 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# Every test under AddressSanitizer and UndefinedBehaviorSanitizer, in a build folder of its own.
# Each file is compiled alone there: a header a file needs but does not include is found, where
# a batch neighbour that includes it would hide the omission in the other builds.
ASAN_BUILD ?= build-asan
test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXA_SANITIZE=ON \
	    -DVEXA_UNITY_BATCH_SIZE=0 -DVEXA_TEST_BATCH_SIZE=1 >/dev/null
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS)

# CI's sanitizer lane: the tests labelled "lifetime" (device registry, group tree, adapter
# lifetime and playback, the windows that follow removals, the end by signal amid alarms) under
# both sanitizers, built with only the libraries they link.
LIFETIME_BUILD ?= build-asan-lifetime
test-asan-lifetime: deps
	cmake -S . -B $(LIFETIME_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DVEXA_SANITIZE=ON -DVEXA_TEST_LABEL=lifetime >/dev/null
	cmake --build $(LIFETIME_BUILD) -j $(JOBS) --target vexa_tests_lifetime
	cd $(LIFETIME_BUILD) && $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS) -L lifetime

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
	rm -rf $(BUILD) $(ASAN_BUILD) $(LIFETIME_BUILD) $(FUZZ_BUILD)
