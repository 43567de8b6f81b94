#!/usr/bin/env bash
# Cross-builds the 64-bit Windows VST3 on Debian with MinGW-w64 and prints where the bundle is.
#
# Without arguments it builds the plug-in only. The build tree is build/windows; the static
# libraries Debian lacks for MinGW come from tools/build-windows-deps.sh (cached per user).
set -euo pipefail
cd "$(dirname "$0")/.."
usage="usage: bash tools/build-windows.sh [--target <target>...] [-j <jobs>] [--clean-first] [--verbose]
  cross-builds in build/windows; the options go on to cmake --build
  (without options: --target KestrineVesk_VST3)"
source tools/command-line.sh
end_if_help "$@"
# Checked here, before the packages and the libraries are seen to; cmake checks the rest.
for argument in "$@"; do
    case "$argument" in
        --) break ;;
        --target|-t|--parallel|-j|-j[0-9]*|--clean-first|--verbose|-v|[!-]*) ;;
        *) reject_argument "$argument" ;;
    esac
done
bash tools/install-deps.sh plugin windows
source tools/build-env.sh

build=build/windows
deps="$(bash tools/build-windows-deps.sh)"

# The prefix's name changes with the toolchain file and the deps script: a tree configured
# against another one starts afresh, so no cached setting or library path is left over.
fresh=()
if [ -f "$build/CMakeCache.txt" ] && ! grep -qxF "KV_WINDOWS_DEPS_PREFIX:UNINITIALIZED=$deps" "$build/CMakeCache.txt"; then
    fresh=(--fresh)
fi
cmake "${fresh[@]}" -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DKV_WINDOWS_DEPS_PREFIX="$deps" \
    -DKV_BUILD_BENCHMARKS=OFF >/dev/null
if [ $# -eq 0 ]; then
    set -- --target KestrineVesk_VST3
fi
cmake --build "$build" -j "$KV_JOBS" "$@"

echo "Windows bundle: $PWD/$build/KestrineVesk_artefacts/Release/VST3/Kestrine Vesk.vst3"
