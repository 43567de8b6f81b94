#!/usr/bin/env bash
# Runs tools/install-deps.sh against apt's locks in a scratch folder (through APT_CONFIG), with
# stand-ins for dpkg-query (nothing is installed) and apt-get (records each call and whether a
# lock was held then), while a second process holds one of the locks as a table row says. A holder
# lets go on an event, never after a fixed time, so a slow machine cannot change what a row sees.
# Holders and the script also have deadlines, far above what any machine needs, so a broken script
# fails its row instead of hanging the test; reaching a deadline always fails the row.
#
#   install-deps.sh <source folder>
set -euo pipefail

install_deps="$(realpath "$1")/tools/install-deps.sh"
script_seconds=60
export HOLD_SECONDS=20
scratch="$(mktemp -d)"
trap 'touch "$scratch/release"; wait; rm -rf "$scratch"' EXIT
mkdir -p "$scratch/bin" "$scratch/lists" "$scratch/archives" "$scratch/dpkg"
touch "$scratch/lists/lock" "$scratch/archives/lock" "$scratch/dpkg/lock" "$scratch/dpkg/lock-frontend"
cat > "$scratch/apt.conf" <<EOF
Dir::State::lists "$scratch/lists/";
Dir::Cache::archives "$scratch/archives/";
Dir::State::status "$scratch/dpkg/status";
EOF

cat > "$scratch/bin/dpkg-query" <<'STAND_IN'
#!/usr/bin/env bash
exit 1
STAND_IN
cat > "$scratch/bin/sudo" <<'STAND_IN'
#!/usr/bin/env bash
exec "$@"
STAND_IN
# Notes how much the script had said when it went to sleep, which is how it waits.
cat > "$scratch/bin/sleep" <<STAND_IN
#!/usr/bin/env bash
stat -c %s "\$SCRATCH/stderr" >> "\$SCRATCH/sleeps"
exec "$(command -v sleep)" "\$@"
STAND_IN
# Each word of BEHAVIOURS is one call: "ok" succeeds, "fail" fails, "race" fails as apt-get does
# when another apt-get took the package lists' lock just before it, and leaves that lock held
# until the script waits for it (see hold).
cat > "$scratch/bin/apt-get" <<'STAND_IN'
#!/usr/bin/env bash
held=free
[ -e "$SCRATCH/holding" ] && held=held
echo "$1 $held" >> "$SCRATCH/calls"
set -- $BEHAVIOURS
shift $(($(wc -l < "$SCRATCH/calls") - 1))
[ "$1" = fail ] && exit 100
if [ "$1" = race ]; then
    "$SCRATCH/hold" lists/lock waiting &
    until [ -e "$SCRATCH/holding" ]; do sleep 0.05; done
    echo "E: Could not get lock $SCRATCH/lists/lock" >&2
    exit 100
fi
STAND_IN
# hold <lock> waiting|end: holds a lock as apt does (fcntl), with a file saying so while it does,
# until the script has said it is waiting and then gone to sleep (so a script that says it waits
# and goes on at once finds the lock still held), or until the row has ended (the release file).
# After HOLD_SECONDS it lets go all the same and leaves the row's failure in the expired file.
cat > "$scratch/hold" <<'HOLD'
#!/usr/bin/env python3
import fcntl, os, signal, sys, time
scratch = os.environ["SCRATCH"]
lock_name, until = sys.argv[1], sys.argv[2]
seconds = float(os.environ["HOLD_SECONDS"])
deadline = time.monotonic() + seconds
def read(name):
    try:
        with open(os.path.join(scratch, name), "rb") as file:
            return file.read()
    except FileNotFoundError:
        return b""
def slept_after_saying_waiting():
    said = read("stderr").find(b"install-deps.sh: waiting for")
    return said >= 0 and any(int(size) > said for size in read("sleeps").split())
def released():
    return os.path.exists(os.path.join(scratch, "release")) or (until == "waiting" and slept_after_saying_waiting())
# Ended with the script it was started by, it still lets go as at any other end.
signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
with open(os.path.join(scratch, lock_name), "w") as lock:
    fcntl.lockf(lock, fcntl.LOCK_EX)
    open(os.path.join(scratch, "holding"), "w").close()
    try:
        while not released():
            if time.monotonic() > deadline:
                awaited = "the script said it waits and slept" if until == "waiting" else "the row ended"
                with open(os.path.join(scratch, "expired"), "a") as expired:
                    expired.write(f"{lock_name} was let go after {seconds:g} s, before {awaited}\n")
                break
            time.sleep(0.02)
    finally:
        os.remove(os.path.join(scratch, "holding"))
HOLD
chmod +x "$scratch/bin/"* "$scratch/hold"

failures=0
# within <seconds> <command...>: succeeds as soon as the command does, fails if it has not after <seconds>.
within() {
    local give_up=$((SECONDS + $1))
    shift
    until "$@"; do
        [ "$SECONDS" -lt "$give_up" ] || return 1
        sleep 0.05
    done
}

# row <lock:until held from the start (see hold), or -> <wait bound> <behaviours> <expected status>
#     <expected calls> <expected message: none, waiting:<lock> or gave-up:<lock>>
row() {
    local start="$1" bound="$2" behaviours="$3" status="$4" calls="$5" message="$6"
    local got=0 problems=()
    rm -f "$scratch/calls" "$scratch/holding" "$scratch/release" "$scratch/stderr" "$scratch/sleeps" "$scratch/expired"
    touch "$scratch/calls"
    if [ "$start" != - ]; then
        SCRATCH="$scratch" "$scratch/hold" "${start%:*}" "${start#*:}" &
        within "$HOLD_SECONDS" test -e "$scratch/holding" || problems+=("${start%:*} was never held")
    fi
    PATH="$scratch/bin:$PATH" APT_CONFIG="$scratch/apt.conf" SCRATCH="$scratch" BEHAVIOURS="$behaviours" \
        KV_APT_LOCK_WAIT_SECONDS="$bound" timeout "$script_seconds" bash "$install_deps" tests > /dev/null 2> "$scratch/stderr" || got=$?
    [ "$got" -ne 124 ] || problems+=("still running after $script_seconds s")
    # Also lets go of a lock the race's apt-get took, which is no child of this shell.
    touch "$scratch/release"
    within "$HOLD_SECONDS" test ! -e "$scratch/holding" || problems+=("a lock was still held after the row")
    wait
    [ ! -s "$scratch/expired" ] || problems+=("$(cat "$scratch/expired")")

    [ "$got" -eq "$status" ] || problems+=("status $got, not $status")
    [ "$(paste -sd, "$scratch/calls")" = "$calls" ] || problems+=("apt-get calls '$(paste -sd, "$scratch/calls")', not '$calls'")
    local lock="$scratch/${message#*:}" holder_name="process [0-9]* (python3)"
    local said=()
    grep -q "^install-deps.sh: waiting for $lock, held by $holder_name" "$scratch/stderr" && said+=(waiting)
    grep -q "^install-deps.sh: gave up after $bound s: $lock is still held by $holder_name" "$scratch/stderr" && said+=(gave-up)
    local expected lines
    case "${message%%:*}" in
        none) expected= ;;
        waiting) expected=waiting ;;
        gave-up) expected="waiting gave-up" ;;
    esac
    lines=$(grep -c "^install-deps.sh:" "$scratch/stderr" || true)
    [ "${said[*]}" = "$expected" ] && [ "$lines" -eq "${#said[@]}" ] || problems+=("said: $(cat "$scratch/stderr")")
    if [ ${#problems[@]} -eq 0 ]; then
        echo "ok: $start, bound $bound s, $behaviours"
    else
        echo "FAIL: $start, bound $bound s, $behaviours: $(IFS=";"; echo "${problems[*]}")"
        failures=$((failures + 1))
    fi
}

# The bound of 600 s is never reached on any machine; the give-up row's holder keeps its lock
# until the script has ended, so the short bound there is what ends it.
row -                          600 "ok ok"      0   "update free,install free"             none
row lists/lock:waiting         600 "ok ok"      0   "update free,install free"             waiting:lists/lock
row dpkg/lock-frontend:waiting 600 "ok ok"      0   "update free,install free"             waiting:dpkg/lock-frontend
row archives/lock:end          2   "ok ok"      1   ""                                     gave-up:archives/lock
row -                          600 "fail"       100 "update free"                          none
row -                          600 "race ok ok" 0   "update free,update free,install free" waiting:lists/lock

[ "$failures" -eq 0 ]
