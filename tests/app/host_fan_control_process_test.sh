#!/usr/bin/env bash
# The real program on the host board over a copy of a recorded machine's sysfs tree, changing
# its fans through the real qmon-helper on a private bus (python3-dbusmock's polkit allowing
# fan control), under Xvfb, driven with real pointer events:
#   - the machine's system outputs are in different modes (pwm1 automatic, pwm3 manual):
#     MANUAL of the system fans in the fan tray puts every one under manual control at the
#     duty it ran at: the tree then holds pwm1_enable 1 and pwm1 128 (the tray's fan 3) next
#     to pwm3_enable 1 and pwm3 102 (its fan 1), and the processor fan's pwm2 is untouched;
#   - dragging fan 3's knob to the end of its bar writes the duty of 100 %: pwm1 255;
#   - closing the program (SIGTERM) gives every output back: the tree's fan outputs hold
#     their first values again.
# Arguments: the qmon program, the component library directory (the host board's in its
# "host" folder), the painted skin directory, the source directory, qmon-helper, python3.
set -euo pipefail
qmon=$1 components=$2 skin=$3 source=$4 helper=$5 python=$6

work=$(mktemp -d /tmp/qmon-host-fans-XXXXXX)
pids=()
cleanup() {
    for p in "${pids[@]}"; do
        kill -KILL "$p" 2>/dev/null || true
        wait "$p" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL  $1"
    for log in helper.log polkit.log app/qmon.err app/error.out; do
        [ -s "$work/$log" ] && { echo "--- $log"; sed 's/^/      /' "$work/$log"; }
    done
    exit 1
}

# The machine: the desktop tree, its board chip's three outputs.
cp -a "$source/tests/host/trees/nct6798-coretemp" "$work/root"
chip=$work/root/sys/devices/platform/nct6775.656/hwmon/hwmon2
# Every zone gets a high limit (zone B, AUXTIN0, has none in the recording): without one the
# thermal guard rightly keeps the system fans automatic.
echo 80000 >"$chip/temp3_max"
outputs() { # every output's duty and mode, on one line
    local n
    for n in 1 2 3; do printf 'pwm%s=%s/%s ' "$n" "$(cat "$chip/pwm$n")" "$(cat "$chip/pwm${n}_enable")"; done
}
first=$(outputs)
[ "$first" = "pwm1=128/5 pwm2=153/5 pwm3=102/1 " ] || fail "unexpected tree: $first"

# The private bus, with the installed bus policy of the helper.
address="unix:path=$work/bus"
cat >"$work/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>$address</listen><auth>EXTERNAL</auth>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/>
<allow own="*"/></policy>
<include>$source/helper/data/org.qmon.Helper1.conf</include></busconfig>
CONF
dbus-daemon --nofork --config-file="$work/bus.conf" >"$work/dbus.log" 2>&1 &
pids+=($!)
on_bus() { # name
    dbus-send --bus="$address" --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q "boolean true"
}
wait_for() { # what command...
    local what=$1
    shift
    for _ in $(seq 1 200); do
        "$@" && return 0
        sleep 0.1
    done
    fail "$what"
}
wait_for "the private bus did not start" test -S "$work/bus"
DBUS_SYSTEM_BUS_ADDRESS=$address "$python" -m dbusmock --template polkitd >"$work/polkit.log" 2>&1 &
pids+=($!)
wait_for "the polkit mock did not appear" on_bus org.freedesktop.PolicyKit1
dbus-send --bus="$address" --print-reply --dest=org.freedesktop.PolicyKit1 \
    /org/freedesktop/PolicyKit1/Authority org.freedesktop.DBus.Mock.SetAllowed \
    array:string:org.qmon.fan-control >/dev/null
"$helper" --root "$work/root" --address "$address" >"$work/helper.log" 2>&1 &
pids+=($!)
wait_for "the helper did not appear" on_bus org.qmon.Helper1

# The program's install directory, as the package lays it out.
app=$work/app
mkdir "$app"
ln -s "$qmon" "$app/qmon"
ln -s "$skin/grfx" "$app/grfx"
ln -s "$skin/QMON.ico" "$app/QMON.ico"
ln -s "$source/skin/QMON.cfg" "$app/QMON.cfg"
cp "$source/skin/presets/QMON.ini" "$app/QMON.ini"
for lib in "$components"/*.so; do ln -s "$lib" "$app/"; done
ln -s "$components/host" "$app/host"
export QMON_REGISTRY="$work/registry.reg" QMON_SYSROOT="$work/root"
export QMON_HELPER_BUS_ADDRESS="$address" XDG_CONFIG_HOME="$work/config"
cat >"$QMON_REGISTRY" <<REG
Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvane\\Orvane(R) Halvoria]
"InstallDir"="$app"
"ConfigFile"="$app/QMON.ini"
"CelsiusFlag"=dword:00000001
"InitialRunFlag"=dword:00000001
"TOOLTIPSFLAG"=dword:00000000

REG

cat >"$work/inner.sh" <<'INNER'
set -u
app=$1 chip=$2
cd "$app"
./qmon --board host 2>qmon.err &
pid=$!
# The program's viewable top-level window of a size, by process id.
window_of_size() { # width height
    local id info
    for id in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
        info=$(xwininfo -id "$id" 2>/dev/null) || continue
        [ "$(sed -n 's/^ *Width: //p' <<<"$info")" = "$1" ] || continue
        [ "$(sed -n 's/^ *Height: //p' <<<"$info")" = "$2" ] || continue
        echo "$id"
        return 0
    done
    return 1
}
# Waits at most 10 s for a file of the chip to hold a value.
holds() { # file value
    for _ in $(seq 1 100); do
        [ "$(cat "$chip/$1")" = "$2" ] && return 0
        sleep 0.1
    done
    echo "FAIL  $1 holds $(cat "$chip/$1"), not $2"
    return 1
}
main=""
for _ in $(seq 1 300); do
    main=$(window_of_size 640 330) && break
    kill -0 "$pid" 2>/dev/null || { echo "FAIL  the program ended at start-up"; exit 1; }
    sleep 0.1
done
[ -n "$main" ] || { echo "FAIL  the main window did not map"; exit 1; }
xdotool mousemove --window "$main" 608 309 click 1 # FANTRAY_BUTTON
tray=""
for _ in $(seq 1 50); do
    tray=$(window_of_size 300 260) && break
    sleep 0.1
done
[ -n "$tray" ] || { echo "FAIL  the fan tray did not open"; exit 1; }
sleep 2 # the drawer slides out
status=0
xdotool mousemove --window "$tray" 262 111 click 1 # MANUAL_SYSTEM_BUTTON
holds pwm1_enable 1 && holds pwm1 128 && holds pwm3_enable 1 && holds pwm3 102 &&
    holds pwm2_enable 5 || status=1
# Fan 3's knob (FAN3_SLIDER at 52x212, its bar at +10x22, 190 pixels) stands at 50 %; dragged
# past the bar's end it stops at 100 %.
xdotool mousemove --window "$tray" 164 240 mousedown 1
sleep 0.3
for _ in 1 2 3 4 5; do
    xdotool mousemove_relative -- 40 0
    sleep 0.1
done
xdotool mouseup 1
holds pwm1 255 && holds pwm1_enable 1 || status=1
kill -TERM "$pid"
for _ in $(seq 1 200); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid"
    echo "FAIL  still running 20 s after SIGTERM"
    status=1
fi
wait "$pid" 2>/dev/null
exit $status
INNER

unset QT_QPA_PLATFORM
source "$(dirname "$0")/isolated_xvfb.sh"
run_isolated_under_xvfb 180 bash "$work/inner.sh" "$app" "$chip" ||
    fail "the program did not drive the fans as expected"

# Closing the program gave every output back.
last=$(outputs)
[ "$last" = "$first" ] || fail "after the program ended the tree holds $last, not $first"
grep -q "claimed nct6798@/sys/devices/platform/nct6775.656 pwm1" "$work/helper.log" ||
    fail "the helper never claimed pwm1"
echo "ok    MANUAL and the knob reach the tree through the helper; closing the program restores it"
