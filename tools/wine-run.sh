#!/usr/bin/env bash
# Runs a 64-bit Windows program under wine in a private prefix made for machines without a
# display. It is the cross-build's CMAKE_CROSSCOMPILING_EMULATOR, so ctest and
# gtest_discover_tests run the test programs through it.
#
#   wine-run.sh <prefix folder> <program.exe> [arguments...]
#
# The program's exit status is passed on. Its stdout comes back with LF line ends (the C runtime
# writes CR LF in text mode, which would end up inside discovered test names); a program whose
# stdout is binary must be run with plain wine instead.
set -euo pipefail

[ $# -ge 2 ] || { echo "usage: $0 <wine prefix folder> <program.exe> [arguments...]" >&2; exit 2; }
prefix="$(realpath -m "$1")"; shift

export WINEPREFIX="$prefix"
export WINEARCH=win64
export WINEDEBUG=-all
# No Mono or Gecko installer prompts.
export WINEDLLOVERRIDES="mscoree,mshtml="
# Wine reads Unix file names in the locale's character set: in the C locale a path with a letter
# outside ASCII names nothing, not even the program.
export LC_ALL=C.UTF-8

init_prefix() {
    wineboot -i
    # Without a display, JUCE's hidden message window only exists with the null driver, and
    # Direct3D must not be tried or JUCE falls back to the null factory on the first window.
    wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f
    wine reg add 'HKCU\Software\Wine\Direct3D' /v renderer /d no3d /f
    wineserver -w
}

if [ ! -f "$prefix/.kv-ready" ]; then
    mkdir -p "$prefix"
    (
        flock 9
        if [ ! -f "$prefix/.kv-ready" ]; then
            init_prefix > "$prefix/init.log" 2>&1 || { cat "$prefix/init.log" >&2; exit 1; }
            touch "$prefix/.kv-ready"
        fi
    ) 9> "$prefix.lock"
fi

server_running() {
    local pid
    for pid in $(pgrep -x 'wineserver(64)?' || true); do
        { tr '\0' '\n' < "/proc/$pid/environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && return 0
    done
    return 1
}

# Wine's background processes keep the output of the program that started them until the
# server ends, a few seconds after the last program; started here with no output, they cannot
# hold up a caller's pipe. If this fails, the program's own start brings the server up.
if ! server_running; then
    wine cmd /c exit < /dev/null > /dev/null 2>&1 \
        || echo "wine-run.sh: wine's server could not be started ahead of $1 (status $?)" >&2
fi

# A program that ends in failure without printing a line never got to run: a test program prints
# before its first test. Wine has been seen to end a test program that way once, in 0.16 s and
# with nothing on stderr either (its messages are off). Such a start is tried once more, and says so
# on stderr and in <prefix folder>.retries, which outlives a test whose output nobody sees.
printed="$(mktemp)"
trap 'rm -f "$printed"' EXIT
run_program() { wine "$@" | sed 's/\r$//' | tee "$printed"; }

status=0
run_program "$@" || status=$?
if [ "$status" -ne 0 ] && [ ! -s "$printed" ]; then
    echo "wine-run.sh: $1 ended with status $status before printing anything; starting it once more" \
        | tee -a "$prefix.retries" >&2
    status=0
    run_program "$@" || status=$?
fi
exit "$status"
