#!/usr/bin/env bash
# The real program as a process under Xvfb, on a fresh virtual board, in its own PID
# namespace (so that no other qmon on the machine trips the single-instance check):
#   - its main window maps (found by process id and size, not by title alone: the "another
#     instance" box has the same title), and SIGTERM or SIGHUP ends it with status 0 and the
#     log's exit line;
#   - a SIGTERM that arrives while start-up runs ends it as soon as its event loop runs;
#   - SIGTERM ends it within seconds while its workers wait for a board another process holds;
#   - without a display it says so on standard error and in the log and fails.
# Arguments: the qmon program, the component library directory, the painted skin directory,
# the source directory.
set -euo pipefail
qmon=$1 components=$2 skin=$3 source=$4

work=$(mktemp -d /tmp/qmon-xvfb-XXXXXX)
trap 'rm -rf "$work"' EXIT
ln -s "$qmon" "$work/qmon"
ln -s "$skin/grfx" "$work/grfx"
ln -s "$skin/QMON.ico" "$work/QMON.ico"
ln -s "$source/skin/QMON.cfg" "$work/QMON.cfg"
cp "$source/skin/presets/QMON.ini" "$work/QMON.ini"
for lib in "$components"/*.so; do ln -s "$lib" "$work/"; done
export QMON_BOARD="$work/board" QMON_SYSROOT="$work/board/sysroot"
export QMON_REGISTRY="$work/registry.reg"
"$components/qmon-board" create "$QMON_BOARD" >/dev/null
cat >"$QMON_REGISTRY" <<REG
Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvane\\Orvane(R) Halvoria]
"InstallDir"="$work"
"ConfigFile"="$work/QMON.ini"
"CelsiusFlag"=dword:00000001
"InitialRunFlag"=dword:00000001
"TOOLTIPSFLAG"=dword:00000000

REG
# The main window is exactly as large as its background picture.
main_size=$(file -L "$skin/grfx/mon_bg.qmon" | sed -n 's/.*PNG image data, \([0-9]*\) x \([0-9]*\).*/\1x\2/p')
[ -n "$main_size" ] || { echo "cannot read the main window's background size"; exit 1; }

cat >"$work/inner.sh" <<'INNER'
set -u
cd "$1"
main_size=$2
expected_log=$'QMON application started...\nQMON exited gracefully.'
passed=0 failed=0
pass() { echo "ok    $1"; passed=$((passed + 1)); }
fail() { echo "FAIL  $1: $2"; failed=$((failed + 1)); [ -f qmon.err ] && sed 's/^/      /' qmon.err; }

start() {
    rm -f error.out
    ./qmon 2>qmon.err &
    pid=$!
}

# The program's main window: a viewable top-level window of this process with the title
# and the size of the main window.
main_window_mapped() {
    local id
    for id in $(xwininfo -root -children 2>/dev/null |
        sed -n 's/^ *\(0x[0-9a-f]*\) "Orvane(R) Halvoria".*/\1/p'); do
        xprop -id "$id" _NET_WM_PID 2>/dev/null | grep -qx "_NET_WM_PID(CARDINAL) = $pid" || continue
        local info
        info=$(xwininfo -id "$id" 2>/dev/null) || continue
        grep -q "Map State: IsViewable" <<<"$info" || continue
        local w h
        w=$(sed -n 's/^ *Width: //p' <<<"$info")
        h=$(sed -n 's/^ *Height: //p' <<<"$info")
        [ "${w}x${h}" = "$main_size" ] && return 0
    done
    return 1
}

wait_mapped() {
    for _ in $(seq 1 300); do
        main_window_mapped && return 0
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

# Waits at most $1 seconds for the program to end; sets $status, or ends it with SIGKILL
# and returns 1.
wait_end() {
    local tenths=$(($1 * 10))
    for _ in $(seq 1 "$tenths"); do
        if ! kill -0 "$pid" 2>/dev/null; then
            wait "$pid"
            status=$?
            return 0
        fi
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    status=killed
    return 1
}

ends_cleanly_on() { # signal
    local name="$1 ends the program cleanly"
    start
    if ! wait_mapped; then
        fail "$name" "the main window did not map"
        kill -KILL "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
        return
    fi
    kill "-$1" "$pid"
    if ! wait_end 20; then
        fail "$name" "still running 20 s after $1"
    elif [ "$status" != 0 ]; then
        fail "$name" "status $status"
    elif [ "$(cat error.out)" != "$expected_log" ]; then
        fail "$name" "error.out holds: $(cat error.out)"
    else
        pass "$name"
    fi
}

sigterm_during_startup() {
    local name="SIGTERM during start-up ends the program once its loop runs"
    start
    # Send as soon as the program catches SIGTERM (bit 15 of SigCgt), long before its windows
    # exist.
    for _ in $(seq 1 2000); do
        mask=$(sed -n 's/^SigCgt:\t//p' "/proc/$pid/status" 2>/dev/null)
        [ -n "$mask" ] && (((16#$mask >> 14) & 1)) && break
        sleep 0.001
    done
    kill -TERM "$pid"
    if ! wait_end 30; then
        fail "$name" "the signal was lost: still running 30 s later"
    elif [ "$status" != 0 ]; then
        fail "$name" "status $status"
    elif [ "$(cat error.out)" != "$expected_log" ]; then
        fail "$name" "error.out holds: $(cat error.out)"
    else
        pass "$name"
    fi
}

sigterm_while_board_is_held() {
    local name="SIGTERM ends the program while its workers wait for the board"
    start
    if ! wait_mapped; then
        fail "$name" "the main window did not map"
        kill -KILL "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
        return
    fi
    # Another process holds the board's lock: the next component call of every tick waits.
    flock "$QMON_BOARD/.lock" sleep 120 &
    holder=$!
    sleep 2
    kill -TERM "$pid"
    if ! wait_end 5; then
        fail "$name" "still running 5 s after SIGTERM"
    elif [ "$status" != 0 ]; then
        fail "$name" "status $status"
    elif [ "$(cat error.out)" != "$expected_log" ]; then
        fail "$name" "error.out holds: $(cat error.out)"
    else
        pass "$name"
    fi
    kill "$holder" 2>/dev/null
    pkill -P "$holder" 2>/dev/null
    wait "$holder" 2>/dev/null
}

no_display() {
    local name="without a display the program says so and fails"
    rm -f error.out
    env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb ./qmon 2>qmon.err &
    pid=$!
    if ! wait_end 20; then
        fail "$name" "still running"
    elif [ "$status" = 0 ] || [ "$status" -ge 128 ]; then
        fail "$name" "status $status (want a plain failure, not 0 nor a signal)"
    elif ! grep -q "no display" qmon.err; then
        fail "$name" "standard error does not say why"
    elif ! grep -q "no display" error.out; then
        fail "$name" "the log does not say why: $(cat error.out)"
    else
        pass "$name"
    fi
}

ends_cleanly_on TERM
ends_cleanly_on HUP
sigterm_during_startup
sigterm_while_board_is_held
no_display
echo "$passed passed, $failed failed"
INNER

unset QT_QPA_PLATFORM
# Without a PID namespace the window check above still tells this program's main window from
# another instance's box.
source "$(dirname "$0")/isolated_xvfb.sh"
(cd "$work" && run_isolated_under_xvfb 300 bash "$work/inner.sh" "$work" "$main_size") |
    tee "$work/result"
grep -q " passed, 0 failed$" "$work/result"
