#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the tools need. Safe to run again.
set -euo pipefail

packages=(
    cmake ninja-build ccache pkg-config g++ clang-14 libclang-rt-14-dev
    juce-modules-source googletest libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth
    libcurl4-gnutls-dev libcurl3-gnutls ca-certificates openssl python3
    libimagequant-dev
    # The Windows cross-build and its tests under wine (tools/build-windows.sh).
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-x86-64-dev
    libz-mingw-w64-dev wine wine64 dpkg-dev
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
