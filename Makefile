# Thin wrapper over CMake presets. `make run` plays the disk, `make test` runs the suite.
PRESET ?= default
BUILD  := build/$(PRESET)
SUDO   := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

DEB_PACKAGES := build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev \
  libsdl2-dev libopenmpt-dev openmpt123 libxmp-dev xmp libebur128-dev zlib1g-dev libpng-dev \
  libgtest-dev libgmock-dev libbenchmark-dev libx11-dev libsamplerate0 console-data imagemagick \
  xvfb xdotool libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev ffmpeg

.PHONY: deps configure build run test asan clean

deps:
	@dpkg -s $(DEB_PACKAGES) >/dev/null 2>&1 || { $(SUDO) apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq --no-install-recommends $(DEB_PACKAGES); }

configure: deps
	cmake --preset $(PRESET)

build: configure
	cmake --build --preset $(PRESET)

run: build
	cd $(BUILD)/disk && ../tessaloop $(ARGS)

test: build
	ctest --preset $(PRESET)

asan:
	$(MAKE) test PRESET=asan

clean:
	rm -rf build
