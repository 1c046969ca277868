#!/usr/bin/env bash
# What a build machine pays for `make test` (or, with -c, for the whole of CI, `.ci/run`): a
# clean clone of the committed tree is built and tested on N cores with an empty compiler cache,
# then built and tested again from scratch with the cache that run filled.
#
#   tools/build-cost.sh [-n CORES] [-f FIRST_CORE] [-w WORK_DIR] [-k] [-r] [-c]
#
# -k keeps the work folder; -r reruns only the warm build in a work folder kept earlier.
#
# Prints, for each run:
#   cold build: <s> s, <cpu> CPU-s, <n> compile steps
#   warm build: <s> s, <cpu> CPU-s, <n> compile steps (<hits> cache hits)
# and fails when one source file was compiled twice in one build folder (read from the ninja log
# and the compile database of each folder the run made), or when a run's tests fail.
set -euo pipefail

# The whole script is read before it runs, so that editing it meanwhile changes nothing.
main() {
cores=2
first=0
work=""
keep=0
warmOnly=0
wholeCi=0
while getopts "n:f:w:krc" opt; do
    case $opt in
    n) cores=$OPTARG ;;
    f) first=$OPTARG ;;
    w) work=$OPTARG ;;
    k) keep=1 ;;
    r) warmOnly=1; keep=1 ;;
    c) wholeCi=1 ;;
    *) echo "usage: $0 [-n cores] [-f first core] [-w work dir] [-k] [-r] [-c]" >&2; exit 2 ;;
    esac
done

repo=$(git -C "$(dirname "$0")/.." rev-parse --show-toplevel)
if [ -z "$work" ]; then
    work=$(mktemp -d /tmp/vexa-build-cost.XXXXXX)
fi
mkdir -p "$work"
if [ $keep = 0 ]; then
    trap 'rm -rf "$work"' EXIT
fi
cpus="$first-$((first + cores - 1))"

# Packages first, outside the measure: a fresh machine pays for them once, whatever the build.
make -C "$repo" deps >/dev/null

export CCACHE_DIR="$work/ccache"
if [ $warmOnly = 0 ]; then
    git clone -q --no-hardlinks "$repo" "$work/src"
    rm -rf "$CCACHE_DIR"
    mkdir -p "$CCACHE_DIR"
fi

# Source paths compiled more than once in the build that just ran: every object the ninja log
# names is looked up in the compile database, which gives its source.
duplicates() {
    python3 - "$1" <<'EOF'
import collections, json, os, sys
build = sys.argv[1]
built = set()
with open(os.path.join(build, ".ninja_log")) as log:
    for line in log:
        if line.startswith("#"):
            continue
        fields = line.rstrip("\n").split("\t")
        if len(fields) >= 4 and fields[3].endswith(".o"):
            built.add(os.path.normpath(os.path.join(build, fields[3])))
with open(os.path.join(build, "compile_commands.json")) as f:
    commands = json.load(f)
sources = collections.Counter()
steps = 0
for c in commands:
    out = c.get("output")
    if out is None:
        args = c.get("command", "").split()
        out = args[args.index("-o") + 1] if "-o" in args else ""
    out = os.path.normpath(os.path.join(c["directory"], out))
    if out in built:
        steps += 1
        src = os.path.normpath(os.path.join(c["directory"], c["file"]))
        # A unity source compiles the files it includes: count those.
        if "/Unity/unity_" in src:
            with open(src) as unity:
                for line in unity:
                    name = line.split('"')[1] if line.startswith("#include \"") else ""
                    if name.endswith((".c", ".cc", ".cpp", ".cxx")):
                        sources[os.path.normpath(name)] += 1
        else:
            sources[src] += 1
twice = sorted(s for s, n in sources.items() if n > 1)
print(steps)
for s in twice:
    print(s)
EOF
}

run() {
    local label=$1
    rm -rf "$work/src"/build*/
    ccache -z >/dev/null
    local step='make -C "$1" test JOBS="$2"' what="make test"
    if [ $wholeCi = 1 ]; then
        step='JOBS="$2" "$1/.ci/run"' what=".ci/run"
    fi
    local start end
    start=$(date +%s.%N)
    # The inner shell's `times` adds up the CPU time of everything make started.
    if ! taskset -c "$cpus" bash -c "$step"'; rc=$?; times >"$3"; exit $rc' \
            _ "$work/src" "$cores" "$work/$label.times" >"$work/$label.log" 2>&1; then
        echo "$label build: $what failed (log: $work/$label.log)" >&2
        tail -30 "$work/$label.log" >&2
        keep=1
        trap - EXIT
        exit 1
    fi
    end=$(date +%s.%N)
    local build report steps=0
    for build in "$work/src"/build*/; do
        [ -f "$build/.ninja_log" ] || continue
        report=$(duplicates "${build%/}")
        steps=$((steps + $(head -1 <<<"$report")))
        if [ "$(wc -l <<<"$report")" -gt 1 ]; then
            echo "$label build: sources compiled more than once in $build:" >&2
            tail -n +2 <<<"$report" >&2
            failed=1
        fi
    done
    local hits
    hits=$(ccache --print-stats 2>/dev/null | awk -F'\t' \
        '$1=="direct_cache_hit"||$1=="preprocessed_cache_hit"{n+=$2} END{print n+0}')
    printf '%s build: %.0f s, %.0f CPU-s, %d compile steps (%d cache hits)\n' "$label" \
        "$(awk "BEGIN{print $end - $start}")" "$(cpu_seconds "$work/$label.times")" "$steps" "$hits"
}

# User plus system time of the children, from the second line of a `times` report.
cpu_seconds() {
    python3 - "$(tail -1 "$1")" <<'EOF'
import re, sys
total = 0.0
for m, s in re.findall(r"(\d+)m([\d.]+)s", sys.argv[1]):
    total += int(m) * 60 + float(s)
print(f"{total:.1f}")
EOF
}

failed=0
if [ $warmOnly = 0 ]; then
    run cold
fi
run warm
exit $failed
}

main "$@"
