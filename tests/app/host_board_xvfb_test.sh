#!/usr/bin/env bash
# The installed program on the host board, as a user starts it: `qmon --board host` under
# Xvfb over a recorded machine (QMON_SYSROOT). Its main window maps, the process has the
# host board's libraries loaded (not the virtual board's), it takes a picture of its windows
# when QMON_HOST_SHOT names a file, and SIGTERM ends it with status 0 and nothing in the
# log but the start and exit lines.
# Arguments: the build directory, the source directory.
set -euo pipefail
build=$1 source=$2

work=$(mktemp -d /tmp/qmon-host-xvfb-XXXXXX)
trap 'rm -rf "$work"' EXIT
app="$work/app"
cmake --install "$build" --prefix "$app" --component Unspecified >/dev/null
cp -a "$source/tests/host/trees/nct6798-coretemp" "$work/tree"
export QMON_REGISTRY="$work/registry.reg" QMON_SYSROOT="$work/tree"
export XDG_CONFIG_HOME="$work/config" LANG=C.UTF-8 LC_ALL=C.UTF-8
# The registry says "virtual": the command line chooses the host board.
"$app/qmon-registry-defaults" --board virtual "$app" "$QMON_REGISTRY" >/dev/null
main_size=$(file -L "$app/grfx/mon_bg.qmon" | sed -n 's/.*PNG image data, \([0-9]*\) x \([0-9]*\).*/\1x\2/p')
[ -n "$main_size" ] || { echo "cannot read the main window's background size"; exit 1; }

cat >"$work/inner.sh" <<'INNER'
set -u
app=$1 main_size=$2 grab=$3
cd "$app"
expected_log=$'QMON application started...\nQMON exited gracefully.'
failed=0
fail() { echo "FAIL  $1"; failed=1; sed 's/^/      /' qmon.err; }

./qmon --board host 2>qmon.err &
pid=$!
mapped=""
for _ in $(seq 1 300); do
    for id in $(xwininfo -root -children 2>/dev/null |
        sed -n 's/^ *\(0x[0-9a-f]*\) "Orvane(R) Halvoria".*/\1/p'); do
        xprop -id "$id" _NET_WM_PID 2>/dev/null | grep -qx "_NET_WM_PID(CARDINAL) = $pid" || continue
        info=$(xwininfo -id "$id" 2>/dev/null) || continue
        grep -q "Map State: IsViewable" <<<"$info" || continue
        size="$(sed -n 's/^ *Width: //p' <<<"$info")x$(sed -n 's/^ *Height: //p' <<<"$info")"
        [ "$size" = "$main_size" ] && mapped=$id
    done
    [ -n "$mapped" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if [ -z "$mapped" ]; then
    fail "the main window of qmon --board host did not map"
else
    echo "ok    the main window maps"
    if grep -q " $app/host/Senvio.so$" "/proc/$pid/maps" &&
        ! grep -q " $app/Senvio.so$" "/proc/$pid/maps"; then
        echo "ok    the program runs on the host board's libraries"
    else
        fail "the host board's sensor library is not the one loaded"
    fi
    if [ -n "${QMON_HOST_SHOT:-}" ]; then
        sleep 3 # the gauges take the tree's readings
        "$grab" "$QMON_HOST_SHOT" 0 0 1000 700 || fail "no picture"
    fi
fi
kill -TERM "$pid" 2>/dev/null
status=killed
for _ in $(seq 1 200); do
    if ! kill -0 "$pid" 2>/dev/null; then
        wait "$pid"
        status=$?
        break
    fi
    sleep 0.1
done
[ "$status" = killed ] && kill -KILL "$pid" 2>/dev/null
if [ "$status" != 0 ]; then
    fail "SIGTERM: status $status"
elif [ "$(cat error.out)" != "$expected_log" ]; then
    fail "error.out holds: $(cat error.out)"
else
    echo "ok    SIGTERM ends it with status 0 and only the start and exit lines in the log"
fi
exit $failed
INNER

unset QT_QPA_PLATFORM
source "$(dirname "$0")/isolated_xvfb.sh"
run_isolated_under_xvfb 120 \
    bash "$work/inner.sh" "$app" "$main_size" "$build/dist/qmon-screen-grab"
