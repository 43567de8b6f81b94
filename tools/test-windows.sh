#!/usr/bin/env bash
# The Windows stage of the test suite: cross-builds the plug-in, the headless host and the unit
# tests with MinGW-w64, checks the DLL's imports, runs the engine and processor unit tests under
# wine, and compares what the Windows bundle reports and renders with the Linux bundle.
set -euo pipefail
cd "$(dirname "$0")/.."
usage="usage: bash tools/test-windows.sh
  cross-builds the Windows plug-in, headless host and unit tests and runs them under wine"
source tools/command-line.sh
take_no_arguments "$@"

# The Windows bundle is compared with the Linux one: build that first (a no-op after the
# Release stage of run-tests.sh).
bash tools/install-deps.sh plugin tests windows
source tools/build-env.sh
configure_and_build build/release -DCMAKE_BUILD_TYPE=Release

build=build/windows
bash tools/build-windows.sh --target KestrineVesk_VST3 HeadlessHost \
    tests/engine/all tests/processor/all tests/windows/all

# One wine server and its background processes serve the whole stage (each cold start costs
# seconds), started with no output so they hold no caller's pipe, and ended with the stage.
export WINEPREFIX="$PWD/$build/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export LC_ALL=C.UTF-8 # as tools/wine-run.sh: wine reads file names in the locale's character set
trap 'wineserver -k 2>/dev/null || true' EXIT
# End any server of this prefix first: one left by the build's test discovery, or a persistent
# one that an interrupted stage could not end.
wineserver -k 2>/dev/null || true
wineserver -p < /dev/null > /dev/null 2>&1
wine cmd /c exit < /dev/null > /dev/null 2>&1

rm -f "$WINEPREFIX.retries"
for folder in windows engine processor; do
    echo "-- tests/$folder (Windows build)"
    run_ctest --test-dir "$build/tests/$folder" --no-tests=error
done
# A passing test's output is not shown, so the programs wine had to start twice are listed here.
if [ -s "$WINEPREFIX.retries" ]; then
    echo "-- started a second time after wine ended them silently:"
    cat "$WINEPREFIX.retries"
fi
