#!/bin/sh
# Runs the whole test suite again and again on a loaded machine, to find the tests that pass
# or fail by timing rather than by the code: ROUNDS rounds of every test at twice the cores'
# parallelism while stress-ng keeps every core busy, then one round in random order.
#
#   tools/stress-tests.sh [build folder]        (default: build)
#
# ROUNDS (default 10) is how often each test must pass in a row; CPU_LOAD (default: the
# number of cores) is how many stress-ng workers run meanwhile; JOBS (default: twice the
# cores) how many tests run at once; TESTS a CTest name pattern to stress only some tests.
# The build folder must be built already. Exit status 0 when every round passed.
set -eu

build=${1:-build}
cores=$(nproc)
rounds=${ROUNDS:-10}
load=${CPU_LOAD:-$cores}
jobs=${JOBS:-$((cores * 2))}
pattern=${TESTS:-}

if [ ! -f "$build/CTestTestfile.cmake" ]; then
    echo "stress-tests: $build is not a configured build folder" >&2
    exit 2
fi
if ! command -v stress-ng >/dev/null 2>&1; then
    sudo=$([ "$(id -u)" = 0 ] || echo sudo)
    echo "stress-tests: installing stress-ng"
    $sudo apt-get update && DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y stress-ng
fi

stress-ng --cpu "$load" --timeout 0 --quiet &
stress=$!
trap 'kill "$stress" 2>/dev/null; wait "$stress" 2>/dev/null || true' EXIT
trap 'exit 130' INT TERM

set -- --output-on-failure -j "$jobs"
if [ -n "$pattern" ]; then
    set -- "$@" -R "$pattern"
fi

cd "$build"
status=0
echo "stress-tests: $rounds rounds, $jobs tests at once, $load stress-ng workers on $cores cores"
QT_QPA_PLATFORM=offscreen ctest "$@" --repeat "until-fail:$rounds" || status=1
echo "stress-tests: one round in random order"
QT_QPA_PLATFORM=offscreen ctest "$@" --schedule-random || status=1
if [ "$status" = 0 ]; then
    echo "stress-tests: every round passed"
else
    echo "stress-tests: FAILED (see the failing tests above)"
fi
exit "$status"
