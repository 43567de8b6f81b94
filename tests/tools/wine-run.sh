#!/usr/bin/env bash
# Runs tools/wine-run.sh with a stand-in for wine that behaves as a table row says, call by call,
# and checks what the wrapper passes on: the status, stdout without CRs, and a second start only
# for a program that failed without printing anything.
#
#   wine-run.sh <source folder>
set -euo pipefail

wine_run="$(realpath "$1")/tools/wine-run.sh"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/bin" "$scratch/prefix"
touch "$scratch/prefix/.kv-ready"

# Each word of BEHAVIOURS is one start of the program: "silent:<status>" prints nothing,
# "print:<status>" prints a line ending in CR LF as the Windows C runtime does.
cat > "$scratch/bin/wine" <<'STAND_IN'
#!/usr/bin/env bash
[ "$1" = cmd ] && exit 0
echo "$*" >> "$CALLS"
set -- $BEHAVIOURS
shift $(($(wc -l < "$CALLS") - 1))
case "$1" in
    print:*) printf 'ran\r\n' ;;
esac
exit "${1#*:}"
STAND_IN
chmod +x "$scratch/bin/wine"

failures=0
# row <behaviours> <expected status> <expected starts> <expected stdout> <note expected: yes|no>
row() {
    local behaviours="$1" status="$2" starts="$3" stdout="$4" note="$5"
    local got=0
    rm -f "$scratch/calls" "$scratch/prefix.retries"
    PATH="$scratch/bin:$PATH" CALLS="$scratch/calls" BEHAVIOURS="$behaviours" \
        bash "$wine_run" "$scratch/prefix" test.exe --flag > "$scratch/stdout" 2> "$scratch/stderr" || got=$?
    local problems=()
    [ "$got" -eq "$status" ] || problems+=("status $got, not $status")
    [ "$(wc -l < "$scratch/calls")" -eq "$starts" ] || problems+=("$(wc -l < "$scratch/calls") starts, not $starts")
    grep -qxF "test.exe --flag" "$scratch/calls" || problems+=("the arguments did not reach wine")
    [ "$(cat "$scratch/stdout")" = "$stdout" ] || problems+=("stdout '$(cat -A "$scratch/stdout")', not '$stdout'")
    local said=no
    local note_text="test.exe ended with status .* before printing anything; starting it once more"
    grep -q "$note_text" "$scratch/stderr" && said=yes
    local logged=no
    grep -qs "$note_text" "$scratch/prefix.retries" && logged=yes
    [ "$logged" = "$said" ] || problems+=("note in prefix.retries: $logged, on stderr: $said")
    [ "$said" = "$note" ] || problems+=("note on stderr: $said, not $note")
    if [ ${#problems[@]} -eq 0 ]; then
        echo "ok: $behaviours"
    else
        echo "FAIL: $behaviours: $(IFS=";"; echo "${problems[*]}")"
        failures=$((failures + 1))
    fi
}

row "print:0"            0 1 "ran" no
row "print:1"            1 1 "ran" no
row "silent:0"           0 1 ""    no
row "silent:66 print:0"  0 2 "ran" yes
row "silent:66 print:1"  1 2 "ran" yes
row "silent:5 silent:66" 66 2 ""   yes

[ "$failures" -eq 0 ]
