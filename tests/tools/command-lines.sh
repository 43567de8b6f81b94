#!/usr/bin/env bash
# Runs the tools the README names with --help and with command lines they cannot run, in an empty
# scratch folder. --help must print the usage on stdout and end with status 0; a misuse must end
# with status 2, print nothing on stdout and name on stderr each argument that starts with '-';
# and nothing may appear in the folder. The scripts find stand-ins for the commands that install,
# build or show a display first on their PATH: a stand-in that is called leaves a file in the
# folder, so a script that would have gone on to work fails the test without doing that work.
#
#   command-lines.sh <source folder> <built program>...
set -euo pipefail
set -f # the table's arguments are words, not patterns

tools="$(realpath "$1")/tools"
shift
declare -A programs
for program in "$@"; do
    programs[$(basename "$program")]="$(realpath "$program")"
done

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
folder="$scratch/folder"
stand_ins="$scratch/stand-ins"
mkdir "$folder" "$stand_ins"
for command in apt-get sudo dpkg-query cmake ctest ninja wine wineserver xvfb-run; do
    printf '#!/bin/sh\ntouch "%s/%s-was-called"\nexit 1\n' "$folder" "$command" > "$stand_ins/$command"
    chmod +x "$stand_ins/$command"
done

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# check <expected status> <tool> [arguments...]
check() {
    local expected="$1" tool="$2"
    shift 2
    local command
    case "$tool" in
        *.sh) command=(bash "$tools/$tool") ;;
        *.py) command=(python3 "$tools/$tool") ;;
        *)
            if [ -z "${programs[$tool]:-}" ]; then
                echo "not built, skipped: $tool $*"
                return
            fi
            command=("${programs[$tool]}") ;;
    esac

    local status=0 what="$tool $*"
    (cd "$folder" && PATH="$stand_ins:$PATH" timeout 60 "${command[@]}" "$@" < /dev/null \
        > "$scratch/stdout" 2> "$scratch/stderr") || status=$?
    local failed=$failures

    [ "$status" -eq "$expected" ] || fail "$what: status $status, not $expected"
    if [ "$expected" -eq 0 ]; then
        grep -q '^usage: ' "$scratch/stdout" || fail "$what: no usage on stdout"
    else
        [ ! -s "$scratch/stdout" ] || fail "$what: wrote to stdout"
        local argument
        for argument in "$@"; do
            [[ "$argument" != -* ]] || grep -qF -- "$argument" "$scratch/stderr" \
                || fail "$what: stderr does not name $argument"
        done
    fi
    if [ -n "$(ls -A "$folder")" ]; then
        fail "$what: left $(ls -A "$folder" | tr '\n' ' ')"
        find "$folder" -mindepth 1 -delete
    fi

    if [ "$failures" -ne "$failed" ]; then
        sed 's/^/  stdout: /' "$scratch/stdout"
        sed 's/^/  stderr: /' "$scratch/stderr"
    else
        echo "ok: $what"
    fi
}

while read -r expected tool arguments; do
    case "$expected" in '' | '#'*) continue ;; esac
    # shellcheck disable=SC2086 # the arguments are split into words on purpose
    check "$expected" "$tool" $arguments
done <<'TABLE'
# status  tool                      arguments
0         editor-snapshot           --help
2         editor-snapshot           --bogus
2         editor-snapshot           -h
2         editor-snapshot           snapshots --bogus
2         editor-snapshot           --readme
2         editor-snapshot           --check
2         editor-snapshot           --check --readme snapshots
2         editor-snapshot           --compare expected.png
2         editor-snapshot           one two
0         BhLoops                   --help
2         BhLoops                   --bogus
2         BhLoops                   -
2         BhLoops                   loops.png --bogus
2         BhLoops
2         BhLoops                   one.png two.png
0         Harmonics                 --help
2         Harmonics                 --bogus
2         Harmonics                 --quick --bogus
2         Harmonics                 extra
0         ArtworkGenerator          --help
2         ArtworkGenerator          --bogus
2         ArtworkGenerator          write --bogus sheet.png
2         ArtworkGenerator          write resources sheet.png --bogus
2         ArtworkGenerator          draw resources sheet.png
0         headless-host             --help
2         headless-host             --bogus
2         headless-host             demo-signal demo.wav --bogus
0         speed-table.py            --help
2         speed-table.py            --bogus
2         speed-table.py            --json results.json --bogus
2         speed-table.py            --run benchmark --bogus
2         speed-table.py            --json results.json --benchmark_filter=x
0         install-deps.sh           --help
2         install-deps.sh           --bogus
2         install-deps.sh           plugin --bogus
2         install-deps.sh
0         demo.sh                   --help
2         demo.sh                   --bogus
2         demo.sh                   extra
0         run-tests.sh              --help
2         run-tests.sh              --bogus
0         test-windows.sh           --help
2         test-windows.sh           --bogus
0         build-windows.sh          --help
2         build-windows.sh          --bogus
2         build-windows.sh          --target KestrineVesk_VST3 --bogus
0         feedback-card-picture.sh  --help
2         feedback-card-picture.sh  --bogus
2         feedback-card-picture.sh  build/release --check --bogus
2         feedback-card-picture.sh  one two
TABLE

[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
