#!/usr/bin/env bash
# Installs what is needed, builds the plug-in, installs it into the per-user VST3 folder and
# renders a short demo through the installed bundle with the headless host.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
source tools/build-env.sh

configure_and_build build/release -DCMAKE_BUILD_TYPE=Release

bundle="build/release/KestrineVesk_artefacts/Release/VST3/Kestrine Vesk.vst3"
installed="$HOME/.vst3/Kestrine Vesk.vst3"
mkdir -p "$HOME/.vst3"
rm -rf "$installed"
cp -r "$bundle" "$HOME/.vst3/"
echo "Installed: $installed"

host=build/release/tools/HeadlessHost/headless-host
demo="$(pwd)/build/demo"
mkdir -p "$demo"
"$host" demo-signal "$demo/demo-input.wav"
"$host" render "$installed" "$demo/demo-input.wav" "$demo/demo-output.wav" \
    --param "Character=Mode 2" --param "Hysteresis=60" --param "Input Gain=6" --param "Output Gain=-6"
echo
echo "Demo input (dry):           $demo/demo-input.wav"
echo "Demo output (Kestrine Vesk): $demo/demo-output.wav"
