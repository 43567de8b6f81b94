#!/usr/bin/env bash
# Installs the Debian packages for one or more purposes. Safe to run again.
set -euo pipefail
usage="usage: bash tools/install-deps.sh plugin|tests|windows...
  plugin   the Linux plug-in and the headless host (tools/demo.sh)
  tests    the test suite, the sanitizer builds, the benchmarks and the other tools
  windows  the Windows cross-build and its tests under wine (tools/build-windows.sh)"
source "$(dirname "${BASH_SOURCE[0]}")/command-line.sh"
end_if_help "$@"

plugin=(cmake ninja-build ccache pkg-config g++ juce-modules-source libcurl4-gnutls-dev libcurl3-gnutls ca-certificates)
tests=(clang-14 libclang-rt-14-dev googletest libgtest-dev libgmock-dev libbenchmark-dev libimagequant-dev
       xvfb xauth openssl python3 fonts-dejavu-core fonts-liberation)
windows=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-x86-64-dev libz-mingw-w64-dev
         googletest dpkg-dev wine wine64)

[ $# -gt 0 ] || usage_error

packages=()
for purpose in "$@"; do
    case "$purpose" in
        plugin) packages+=("${plugin[@]}") ;;
        tests) packages+=("${tests[@]}") ;;
        windows) packages+=("${windows[@]}") ;;
        -*) reject_argument "$purpose" ;;
        *) usage_error "unknown purpose '$purpose'" ;;
    esac
done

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
