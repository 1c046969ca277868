#!/bin/sh
# Runs every fuzz program in $1 (or only the harness named by $3) for $2 seconds on a copy of its
# seed corpus and prints "<harness>: <execs> execs, <n> crashes". Crash inputs are left in
# $1/crashes/<harness>/; the corpus grown by earlier runs in $1/work/<harness>/ is reused.
set -u
bin=$1
seconds=${2:-60}
here=$(cd "$(dirname "$0")" && pwd)
status=0
for program in "$bin"/fuzz_${3:-*}; do
    name=$(basename "$program" | sed 's/^fuzz_//')
    work="$bin/work/$name"
    crashes="$bin/crashes/$name"
    mkdir -p "$work" "$crashes"
    cp -n "$here/corpus/$name"/* "$work"/ 2>/dev/null
    log="$bin/$name.log"
    # Each crash is written and fuzzing goes on, so one fault does not hide the next. Inputs
    # may reach a megabyte: past every nesting limit of the readers many times over, and as
    # deep as the files that once took the readers' stack (100,000 levels, 700 KB).
    "$program" "$work" -max_total_time="$seconds" -max_len=1048576 -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$crashes/" -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
        >"$log" 2>&1
    execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | tail -1 | grep -o '[0-9]*$')
    if [ -z "$execs" ]; then
        execs=$(grep -o '#[0-9]*' "$log" | tail -1 | tr -d '#')
    fi
    found=$(ls "$crashes" | wc -l)
    [ "$found" -gt 0 ] && status=1
    echo "$name: ${execs:-0} execs, $found crashes"
done
exit $status
