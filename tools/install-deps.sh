#!/usr/bin/env bash
# Installs the Debian packages for one or more purposes. Safe to run again.
set -euo pipefail
usage="usage: bash tools/install-deps.sh plugin|tests|windows...
  plugin   the Linux plug-in and the headless host (tools/demo.sh)
  tests    the test suite, the sanitizer builds, the benchmarks and the other tools
  windows  the Windows cross-build and its tests under wine (tools/build-windows.sh)
While another process holds apt's locks it waits, for up to KV_APT_LOCK_WAIT_SECONDS seconds (600)."
source "$(dirname "${BASH_SOURCE[0]}")/command-line.sh"
end_if_help "$@"

plugin=(cmake ninja-build ccache pkg-config g++ juce-modules-source libcurl4-gnutls-dev libcurl3-gnutls ca-certificates)
tests=(clang-14 libclang-rt-14-dev googletest libgtest-dev libgmock-dev libbenchmark-dev libimagequant-dev
       xvfb xauth openssl python3 fonts-dejavu-core fonts-liberation)
windows=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-x86-64-dev libz-mingw-w64-dev
         googletest dpkg-dev wine wine64)

[ $# -gt 0 ] || usage_error
lock_wait_seconds="${KV_APT_LOCK_WAIT_SECONDS:-600}"
[[ "$lock_wait_seconds" =~ ^[0-9]+$ ]] || usage_error "KV_APT_LOCK_WAIT_SECONDS is not a whole number of seconds"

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

# apt's daily jobs run on a timer and soon after boot, so a fresh machine may be busy installing.
# apt-get gives up at once on a lock another process holds (DPkg::Lock::Timeout covers only
# dpkg's lock, not the package lists' that update takes), so the script waits for all of them.
eval "$(apt-config shell lists Dir::State::lists/d archives Dir::Cache::archives/d dpkg_status Dir::State::status/f)"
apt_locks=("${dpkg_status%/*}/lock-frontend" "${dpkg_status%/*}/lock" "${lists%/}/lock" "${archives%/}/lock")

# Prints "<lock> <pid>" for the first of apt's locks another process holds; nothing when all are free.
held_lock() {
    local lock holder
    for lock in "${apt_locks[@]}"; do
        [ -e "$lock" ] || continue
        # /proc/locks names a file by its device's major and minor number in hex and its inode.
        holder=$(awk -v file="$(printf '%02x:%02x:%s' $(stat -c '%Hd %Ld %i' "$lock"))" \
                     '($2 == "POSIX" || $2 == "OFDLCK") && $6 == file { print $5; exit }' /proc/locks)
        if [ -n "$holder" ]; then
            echo "$lock $holder"
            return
        fi
    done
}

describe_holder() {
    local pid="$1"
    if [ "$pid" -gt 0 ] && [ -r "/proc/$pid/comm" ]; then
        echo "process $pid ($(cat "/proc/$pid/comm"))"
    else
        echo "another process"
    fi
}

wait_for_apt_locks() {
    local held lock pid started=$SECONDS said=false
    while held=$(held_lock); [ -n "$held" ]; do
        lock="${held% *}" pid="${held##* }"
        # Said before the bound is checked, so even a machine too slow to look twice says why it stops.
        if ! $said; then
            echo "install-deps.sh: waiting for $lock, held by $(describe_holder "$pid")" \
                 "(apt is busy, perhaps with its daily update); giving up after $lock_wait_seconds s" >&2
            said=true
        fi
        if [ $((SECONDS - started)) -ge "$lock_wait_seconds" ]; then
            echo "install-deps.sh: gave up after $lock_wait_seconds s: $lock is still held by $(describe_holder "$pid");" \
                 "run this again once it has finished" >&2
            exit 1
        fi
        sleep 1
    done
}

# apt-get once apt's locks are free, and again if another process took one before it started.
apt_get() {
    local status
    while true; do
        wait_for_apt_locks
        $sudo apt-get "$@" && return 0
        status=$?
        [ -n "$(held_lock)" ] || return "$status"
    done
}

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
apt_get update -q
apt_get install -y -q --no-install-recommends "${missing[@]}"
