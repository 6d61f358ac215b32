#!/bin/sh
# Builds a static libopenmpt from Debian's own source package, for any toolchain and flags.
#
#   debian-libopenmpt.sh WORKDIR PREFIX
#
# The toolchain comes from the environment as for any configure script: CC, CXX, AR, RANLIB,
# CFLAGS, CXXFLAGS, LDFLAGS (configure's own -g -O2 where unset), and HOST (a configure --host triple, for a cross build; wasm32 for
# emscripten). JOBS sets the parallel build (default 4).
#
# WORKDIR keeps the downloaded source package (fetched once, with apt lists of its own: the
# system's apt configuration is only read, never changed) and one build directory per toolchain.
# PREFIX receives include/libopenmpt/*.h* and lib/libopenmpt.a. A second run with the same
# toolchain and flags finds PREFIX's stamp and does nothing. The library is built without
# zlib, mpg123, ogg and vorbis: modules that need them are not played, so none is needed.
set -eu

[ $# -eq 2 ] || { echo "usage: $0 WORKDIR PREFIX" >&2; exit 64; }
work=$(mkdir -p "$1" && cd "$1" && pwd)
prefix=$(mkdir -p "$2" && cd "$2" && pwd)

# The same version as the system's own libopenmpt, so that both builds play songs alike.
version=${LIBOPENMPT_DEBIAN_VERSION:-0.6.9-1}
suite=${LIBOPENMPT_DEBIAN_SUITE:-bookworm}
mirror=${LIBOPENMPT_DEBIAN_MIRROR:-http://deb.debian.org/debian}

cc=${CC:-cc} cxx=${CXX:-c++} ar=${AR:-ar} ranlib=${RANLIB:-ranlib}
cflags=${CFLAGS:-} cxxflags=${CXXFLAGS:-} ldflags=${LDFLAGS:-} host=${HOST:-}
config="$version|$cc|$cxx|$ar|$ranlib|$cflags|$cxxflags|$ldflags|$host"
stamp="$prefix/.libopenmpt-stamp"
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$config" ] && [ -f "$prefix/lib/libopenmpt.a" ]; then
  exit 0
fi

src="$work/libopenmpt-$version"
if [ ! -x "$src/configure" ]; then
  apt="$work/apt"
  mkdir -p "$apt/lists/partial" "$work/download"
  echo "deb-src $mirror $suite main" >"$apt/sources.list"
  set -- -o Dir::Etc::sourcelist="$apt/sources.list" -o Dir::Etc::sourceparts=- \
    -o Dir::State::Lists="$apt/lists" -o Dir::Cache="$apt/cache" -o APT::Sandbox::User=root
  mkdir -p "$apt/cache/archives/partial"
  apt-get "$@" -qq update
  (cd "$work/download" && rm -rf ./* && apt-get "$@" -qq source --download-only "libopenmpt=$version" &&
    dpkg-source --no-check -x ./*.dsc unpacked >/dev/null)
  rm -rf "$src"
  mv "$work/download/unpacked" "$src"
  rm -rf "$work/download"
fi

# One build directory per toolchain, so that different builds can share WORKDIR.
key=$(printf '%s' "$config" | cksum | cut -d' ' -f1)
build="$work/build-$key"
rm -rf "$build"
mkdir -p "$build"
cd "$build"
"$src/configure" -q ${host:+--host="$host"} --prefix="$prefix" --disable-shared --enable-static \
  --disable-openmpt123 --disable-examples --disable-tests --disable-doxygen-doc \
  --without-zlib --without-mpg123 --without-ogg --without-vorbis --without-vorbisfile \
  --without-pulseaudio --without-portaudio --without-portaudiocpp --without-sdl2 \
  --without-sndfile --without-flac \
  CC="$cc" CXX="$cxx" AR="$ar" RANLIB="$ranlib" \
  ${CFLAGS+"CFLAGS=$cflags"} ${CXXFLAGS+"CXXFLAGS=$cxxflags"} ${LDFLAGS+"LDFLAGS=$ldflags"}
make -s -j"${JOBS:-4}" install-libLTLIBRARIES install-nobase_includeHEADERS install-pkgconfigDATA >/dev/null
printf '%s' "$config" >"$stamp"
cd "$work"
rm -rf "$build"
