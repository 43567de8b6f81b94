#!/usr/bin/env bash
# Remakes docs/feedback-card.png: the editor as a user sees it once the plug-in has been in use
# for a week, shown by the headless host from the built bundle under a virtual X display.
#
# With --check it makes the picture aside and compares it with the committed one instead (status
# 1 when that is out of date, 77 without xvfb-run). It runs in a throwaway home folder with an
# install state dated eight days back and an empty outbox, so nothing of the user's is read or
# changed and nothing is posted anywhere. The card's SEND button is drawn in JUCE's default
# sans-serif, which JUCE picks from the fonts it finds; it is shown DejaVu Sans alone, so the
# picture is the same whatever else a machine has installed.
set -euo pipefail
cd "$(dirname "$0")/.."

usage="usage: bash tools/feedback-card-picture.sh [<build tree, default build/release>] [--check]
  remakes docs/feedback-card.png from the built bundle; --check compares a fresh one with it"
source tools/command-line.sh
end_if_help "$@"

build=
check=false
for argument in "$@"; do
    case "$argument" in
        --check) check=true ;;
        -*) reject_argument "$argument" ;;
        *) [ -z "$build" ] || reject_argument "$argument"; build="$argument" ;;
    esac
done
build="${build:-build/release}"
host="$build/tools/HeadlessHost/headless-host"
bundle="$build/KestrineVesk_artefacts/Release/VST3/Kestrine Vesk.vst3"
committed=docs/feedback-card.png

if ! command -v xvfb-run > /dev/null; then
    echo "xvfb-run is not installed" >&2
    exit 77
fi

home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
mkdir "$home/fonts"
for face in /usr/share/fonts/truetype/dejavu/DejaVuSans{,-Bold}.ttf; do
    if ! cp "$face" "$home/fonts/" 2> /dev/null; then
        echo "$face is missing: the picture is drawn in DejaVu Sans (Debian package fonts-dejavu-core)" >&2
        exit 1
    fi
done
folder="$home/.config/Quorvel/Kestrine Vesk Beta"
mkdir -p "$folder"
first_run_ms=$(( $(date +%s%3N) - 8 * 86400000 ))
printf '{\r\n  "installId": "%s",\r\n  "firstRunMs": %s,\r\n  "day7Done": false\r\n}' \
    "$(cat /proc/sys/kernel/random/uuid)" "$first_run_ms" > "$folder/state.json"

picture="$committed"
$check && picture="$home/feedback-card.png"

HOME="$home" XDG_CONFIG_HOME="$home/.config" JUCE_FONT_PATH="$home/fonts" \
    xvfb-run -a -s "-screen 0 1400x1400x24" "$host" editor "$bundle" --width 600 --png "$picture" > /dev/null

if $check; then
    "$build/tools/EditorSnapshot/editor-snapshot" --compare "$committed" "$picture"
else
    echo "Wrote $committed"
fi
