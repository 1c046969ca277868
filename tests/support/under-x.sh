#!/usr/bin/env bash
# Runs a test program under a virtual X server with a window manager, as an operator's desktop
# places windows; skips (exit 77) where the programs are missing.
set -u
for p in Xvfb openbox xprop; do
    command -v "$p" >/dev/null || { echo "SKIP: $p is not installed"; exit 77; }
done
dir=$(mktemp -d)
exec 3>"$dir/display"
Xvfb -displayfd 3 -screen 0 1366x768x24 -nolisten tcp >"$dir/xvfb.log" 2>&1 &
xpid=$!
exec 3>&-
for _ in $(seq 1 200); do [ -s "$dir/display" ] && break; sleep 0.1; done
display=":$(head -n1 "$dir/display")"
export DISPLAY=$display
openbox >"$dir/openbox.log" 2>&1 &
wpid=$!
for _ in $(seq 1 300); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.1
done
QT_QPA_PLATFORM=xcb "$@"
rc=$?
kill "$wpid" "$xpid" 2>/dev/null
wait "$wpid" "$xpid" 2>/dev/null
rm -rf "$dir"
exit $rc
