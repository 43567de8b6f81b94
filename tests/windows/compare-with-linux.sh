#!/usr/bin/env bash
# Holds the Windows build up against the Linux one through the headless host: the Windows host
# runs under wine on the Windows bundle, the Linux host on the Linux bundle.
#
#   compare-with-linux.sh info   <work folder>
#   compare-with-linux.sh render <work folder> <tolerance> <--param ...>...
#
# Environment: LINUX_HOST, LINUX_BUNDLE, WINDOWS_HOST, WINDOWS_BUNDLE, WINE_RUN, WINE_PREFIX.
set -euo pipefail

mode="$1" work="$2"; shift 2
tools="$(cd "$(dirname "$0")/../../tools" && pwd)"

for f in "$LINUX_HOST" "$LINUX_BUNDLE"; do
    [ -e "$f" ] || { echo "FAIL: $f is missing: build the Linux Release tree (build/release) first" >&2; exit 1; }
done
rm -rf "$work" && mkdir -p "$work"

linux_host() { "$LINUX_HOST" "$@"; }
windows_host() { "$WINE_RUN" "$WINE_PREFIX" "$WINDOWS_HOST" "$@"; }

case "$mode" in
    info)
        # Identity (vendor, classes, class IDs, versions, categories), parameters, buses and
        # latency, as each host reads them from its own platform's bundle.
        linux_host info --json "$LINUX_BUNDLE" > "$work/linux.json"
        windows_host info --json "$WINDOWS_BUNDLE" > "$work/windows.json"
        if ! diff -u "$work/linux.json" "$work/windows.json"; then
            echo "FAIL: the Windows bundle describes itself differently from the Linux bundle" >&2
            exit 1
        fi
        grep -q '"vendor": "Quorvel"' "$work/windows.json" \
            || { echo "FAIL: no factory vendor in the report" >&2; exit 1; }
        echo "ok: both bundles report the same identity, parameters, buses and latency"
        ;;
    render)
        tolerance="$1"; shift
        # One input for both, so the comparison sees the plug-in alone.
        linux_host demo-signal "$work/input.wav"
        linux_host render "$LINUX_BUNDLE" "$work/input.wav" "$work/linux.wav" "$@"
        windows_host render "$WINDOWS_BUNDLE" "$work/input.wav" "$work/windows.wav" "$@"
        python3 "$tools/compare-wav.py" "$work/linux.wav" "$work/windows.wav" "$tolerance"
        # A render that left the signal as it was would match trivially.
        if python3 "$tools/compare-wav.py" "$work/input.wav" "$work/windows.wav" "$tolerance" >/dev/null 2>&1; then
            echo "FAIL: the Windows render equals its input: the plug-in did not process it" >&2
            exit 1
        fi
        ;;
    *)
        echo "usage: $0 info|render <work folder> [...]" >&2
        exit 2
        ;;
esac
