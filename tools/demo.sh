#!/usr/bin/env bash
# Installs what the plug-in and the headless host need, builds just those two, installs the
# plug-in into the per-user VST3 folder and renders a short demo through the installed bundle.
set -euo pipefail
cd "$(dirname "$0")/.."
usage="usage: bash tools/demo.sh
  installs the packages the plug-in and the headless host need, builds both in build/plugin,
  installs the plug-in into ~/.vst3 and renders a demo into build/demo"
source tools/command-line.sh
take_no_arguments "$@"
bash tools/install-deps.sh plugin
source tools/build-env.sh

# A tree of its own without the tests, benchmarks and artwork generator, so none of their
# packages is needed; the compiler cache serves the same objects to the test build later.
build=build/plugin
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DKV_BUILD_TESTS=OFF -DKV_BUILD_BENCHMARKS=OFF -DKV_BUILD_ARTWORK_GENERATOR=OFF >/dev/null
cmake --build "$build" -j "$KV_JOBS" --target KestrineVesk_VST3 HeadlessHost

bundle="$build/KestrineVesk_artefacts/Release/VST3/Kestrine Vesk.vst3"
installed="$HOME/.vst3/Kestrine Vesk.vst3"
mkdir -p "$HOME/.vst3"
rm -rf "$installed"
cp -r "$bundle" "$HOME/.vst3/"
echo "Installed: $installed"

host="$build/tools/HeadlessHost/headless-host"
demo="$(pwd)/build/demo"
mkdir -p "$demo"
"$host" demo-signal "$demo/demo-input.wav"
"$host" render "$installed" "$demo/demo-input.wav" "$demo/demo-output.wav" \
    --param "Character=Mode 2" --param "Hysteresis=60" --param "Input Gain=6" --param "Output Gain=-6"
echo
echo "Demo input (dry):           $demo/demo-input.wav"
echo "Demo output (Kestrine Vesk): $demo/demo-output.wav"
