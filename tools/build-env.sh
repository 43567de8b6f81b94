# Sourced by the scripts in tools/: one ccache set-up for every build tree of the project.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-time_macros,pch_defines}"
# Build trees in other clones and worktrees share the cache.
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-8G}"
KV_JOBS="${KV_JOBS:-$(nproc)}"

# run_ctest <ctest arguments...>: how the test command runs a suite. A test without a TIMEOUT of its
# own is ended after 120 s and listed by name among the failures; the slowest ones take under 30 s
# on two busy cores, so one still running then hangs, and would otherwise stall the whole command.
run_ctest() {
    ctest --output-on-failure -j "$KV_JOBS" --timeout 120 "$@"
}

# configure_and_build <build dir> <cmake arguments...>
configure_and_build() {
    local dir="$1"; shift
    cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir" -j "$KV_JOBS"
}
