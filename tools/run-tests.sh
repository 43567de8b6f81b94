#!/usr/bin/env bash
# Builds everything from scratch (reusing ccache) and runs the whole test suite:
# the Release build with every test, then the unit tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, the thread test under ThreadSanitizer, and the Windows stage.
set -euo pipefail
cd "$(dirname "$0")/.."
usage="usage: bash tools/run-tests.sh
  installs the packages the tests need, builds every tree and runs the whole test suite"
source tools/command-line.sh
take_no_arguments "$@"
bash tools/install-deps.sh plugin tests windows
source tools/build-env.sh

echo "== Release build and tests"
configure_and_build build/release -DCMAKE_BUILD_TYPE=Release
run_ctest --test-dir build/release

echo "== Processor benchmark: a few seconds of it, and the README's speed tables from them"
build/release/benchmarks/processor_benchmark --benchmark_min_time=0.01 \
    --benchmark_filter='^(Processor|EngineVsReference)/48kHz/(4x|Off)/Mode1/' \
    --benchmark_out=build/release/speed-smoke.json --benchmark_out_format=json
python3 tools/speed-table.py --json build/release/speed-smoke.json > /dev/null

echo "== AddressSanitizer and UndefinedBehaviorSanitizer"
# The same instrumented build serves the unit tests and the libFuzzer targets.
configure_and_build build/asan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DKV_SANITIZE=address,undefined,fuzzer-no-link -DKV_SANITIZE_JUCE=OFF \
    -DKV_BUILD_BENCHMARKS=OFF -DKV_BUILD_TOOLS=OFF
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1
run_ctest --test-dir build/asan -LE integration

echo "== Fuzzing the state chunk for 60 s"
fuzz_corpus="$(mktemp -d)"
build/asan/tests/processor/state_fuzzer -max_total_time=60 -timeout=10 -artifact_prefix=build/asan/ \
    -dict=tests/processor/state-fuzzer.dict "$fuzz_corpus" tests/processor/fuzz-corpus
rm -rf "$fuzz_corpus"
unset ASAN_OPTIONS UBSAN_OPTIONS

echo "== ThreadSanitizer: audio, oversampling switch and state on three threads"
# Only the one test program, so the stage costs one more JUCE build and nothing else.
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DKV_SANITIZE=thread -DKV_BUILD_BENCHMARKS=OFF -DKV_BUILD_TOOLS=OFF >/dev/null
cmake --build build/tsan -j "$KV_JOBS" --target processor_thread_tests
# Through ctest for the same deadline as every other test; the folder's other program is not built.
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    run_ctest --test-dir build/tsan/tests/processor -E '_NOT_BUILT$' --no-tests=error

echo "== Windows cross-build (MinGW-w64), tests under wine"
bash tools/test-windows.sh
