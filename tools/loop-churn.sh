#!/bin/sh
# Other programs making loop devices and mounts of their own, for proving that the tests which
# make theirs pass beside them. WORKERS loops (default 10) each attach an image of their own to
# a free loop device (half the time the one `losetup --find` hands out, half the time one picked
# at random among the free ones, as a program that scans the devices itself does), mount it,
# hold it HOLD seconds (default 12: longer than any wait a test could make for a device) and
# let it go, over and over, for the given seconds (default 300) or until stopped. Needs root.
#
#     tools/loop-churn.sh 600 &  ctest -R 'savedrive' ; kill %1
set -u
seconds=${1:-300}
workers=${WORKERS:-10}
hold=${HOLD:-12}
dir=$(mktemp -d /tmp/vexa-loop-churn-XXXXXX)
end=$(($(date +%s) + seconds))

pids=""
cleanup() {
    trap - EXIT INT TERM
    if [ -n "$pids" ]; then
        kill $pids 2>/dev/null
        for p in $pids; do wait "$p" 2>/dev/null; done
    fi
    for m in "$dir"/m*; do umount -l "$m" 2>/dev/null; done
    for img in "$dir"/*.img; do
        for dev in $(losetup -j "$img" -O NAME -n 2>/dev/null); do losetup -d "$dev"; done
    done
    rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 0' INT TERM

# A free loop device picked at random (none: empty).
random_free() {
    free=""
    for b in /sys/block/loop*; do
        [ -e "$b/loop/backing_file" ] || free="$free ${b##*/}"
    done
    set -- $free
    [ $# -gt 0 ] || return 0
    shift $(( $(od -An -N2 -tu2 /dev/urandom) % $# ))
    echo "/dev/$1"
}

worker() {
    img="$dir/$1.img"
    mnt="$dir/m$1"
    n=0
    while [ "$(date +%s)" -lt "$end" ]; do
        n=$((n + 1))
        if [ $((n % 2)) -eq 0 ]; then
            dev=$(losetup --find --show "$img" 2>/dev/null)
        else
            dev=$(random_free)
            [ -n "$dev" ] && losetup "$dev" "$img" 2>/dev/null || dev=""
        fi
        if [ -z "$dev" ]; then
            sleep 0.1
            continue
        fi
        if mount "$dev" "$mnt" 2>/dev/null; then
            sleep "$hold"
            umount "$mnt"
        fi
        losetup -d "$dev" 2>/dev/null
    done
}

for w in $(seq "$workers"); do
    truncate -s 16M "$dir/$w.img"
    mkfs.ext4 -q -F "$dir/$w.img" >/dev/null
    mkdir "$dir/m$w"
done
for w in $(seq "$workers"); do
    worker "$w" &
    pids="$pids $!"
    sleep 1
done
echo "loop-churn: $workers workers in $dir"
for p in $pids; do wait "$p"; done
