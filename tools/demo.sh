#!/usr/bin/env bash
# Builds the plug-in and installs it into the per-user VST3 folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
source tools/build-env.sh

configure_and_build build/release -DCMAKE_BUILD_TYPE=Release
bundle="build/release/KestrineVesk_artefacts/Release/VST3/Kestrine Vesk.vst3"
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Kestrine Vesk.vst3"
cp -r "$bundle" "$HOME/.vst3/"
echo "Installed: $HOME/.vst3/Kestrine Vesk.vst3"
