# The two set-up commands of the README: `make run` and `make test`.
BUILD ?= build
JOBS  ?= $(shell nproc)
PKGS  := cmake ninja-build g++ make ccache sqlite3 qt6-base-dev qt6-base-dev-tools \
         qt6-multimedia-dev libqt6sql6-sqlite qt6-svg-dev libqt6svg6 libcurl4-openssl-dev \
         libssl-dev libgl-dev qt6-qpa-plugins \
         libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libx264-164 pkg-config
SUDO  := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: deps configure build run test bench clean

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

clean:
	rm -rf $(BUILD)
