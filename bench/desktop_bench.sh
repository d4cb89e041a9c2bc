#!/usr/bin/env bash
# Whole-process figures of qmon on the default virtual board under Xvfb, beside GKrellM and
# conky started the same way on the same display in the same run:
#   - start-up: launch to the first window mapped (median of several launches);
#   - CPU seconds per minute while monitoring (qmon with its fan tray open);
#   - peak resident memory.
# Usage: bench/desktop_bench.sh [BUILD_DIR]   (default: build-app, else build)
# BENCH_SECONDS (default 60) sets the monitoring time, BENCH_LAUNCHES (default 7) the number
# of start-up launches. The comparison programs are installed here, for this benchmark only.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-}
if [ -z "$build" ]; then
    build="$root/build-app"
    [ -x "$build/app/qmon" ] || build="$root/build"
fi
build=$(cd "$build" && pwd)
seconds=${BENCH_SECONDS:-60}
launches=${BENCH_LAUNCHES:-7}

if [ -z "${QMON_BENCH_INNER:-}" ]; then
    [ -x "$build/app/qmon" ] || { echo "no qmon in $build (build it first)" >&2; exit 1; }
    need=()
    for p in gkrellm conky-std xdotool x11-utils xvfb xauth; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || need+=("$p")
    done
    if [ ${#need[@]} -gt 0 ]; then
        echo "Installing for the benchmark: ${need[*]}"
        apt-get update -qq
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
    fi
    work=$(mktemp -d /tmp/qmon-bench-XXXXXX)
    trap 'rm -rf "$work"' EXIT
    # A staging install directory on a fresh default board.
    ln -s "$build/app/qmon" "$work/qmon"
    ln -s "$build/skin/out/grfx" "$work/grfx"
    ln -s "$build/skin/out/QMON.ico" "$work/QMON.ico"
    ln -s "$root/skin/QMON.cfg" "$work/QMON.cfg"
    cp "$root/skin/presets/QMON.ini" "$work/QMON.ini"
    for lib in "$build"/board-install/*.so; do ln -s "$lib" "$work/"; done
    "$build/board-install/qmon-board" create "$work/board" >/dev/null
    cat >"$work/registry.reg" <<REG
Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvane\\Orvane(R) Halvoria]
"InstallDir"="$work"
"ConfigFile"="$work/QMON.ini"
"CelsiusFlag"=dword:00000001
"InitialRunFlag"=dword:00000001

REG
    unset QT_QPA_PLATFORM
    export QMON_BENCH_INNER=1 QMON_BENCH_WORK="$work"
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$build"
fi

# ---- inside Xvfb -------------------------------------------------------------------
work=$QMON_BENCH_WORK
export QMON_BOARD="$work/board" QMON_SYSROOT="$work/board/sysroot"
export QMON_REGISTRY="$work/registry.reg"
export HOME="$work/home"
mkdir -p "$HOME"
tick=$(getconf CLK_TCK)

now_ms() { date +%s%3N; }

# Starts a program in the background; sets $pid.
launch() {
    case $1 in
    qmon) (cd "$work" && exec ./qmon) >/dev/null 2>&1 & ;;
    gkrellm) gkrellm >/dev/null 2>&1 & ;;
    conky) conky >/dev/null 2>&1 & ;;
    esac
    pid=$!
}

stop() {
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

# Waits (at most 30 s) until a window of the program is viewable, looking every 10 ms
# (xdotool's own --sync waits half a second between looks). conky's window carries no
# process id, so it is found by its class.
wait_mapped() {
    local by=(--pid "$pid")
    [ "$1" = conky ] && by=(--class Conky)
    for _ in $(seq 1 3000); do
        xdotool search --onlyvisible "${by[@]}" >/dev/null 2>&1 && return 0
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.01
    done
    return 1
}

# Launches until a window maps (at most three tries): Xvfb now and then refuses a new
# client while the polling above keeps connecting, and Qt gives up at once on that.
launch_mapped() {
    for _ in 1 2 3; do
        launch "$1"
        wait_mapped "$1" && return 0
        stop
    done
    echo "$1 did not map a window" >&2
    return 1
}

# Milliseconds from launch until one of the program's windows is viewable.
startup_ms() {
    local start end
    for _ in 1 2 3; do
        start=$(now_ms)
        launch "$1"
        if wait_mapped "$1"; then
            end=$(now_ms)
            echo $((end - start))
            stop
            return
        fi
        stop
    done
}

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
peak_kb() { awk '/^VmHWM:/ {print $2}' "/proc/$1/status"; }

declare -A START CPU PEAK
for program in qmon gkrellm conky; do
    # One launch to warm the caches, then the measured ones.
    startup_ms "$program" >/dev/null
    START[$program]=$(for _ in $(seq 1 "$launches"); do startup_ms "$program"; done | median)

    launch_mapped "$program"
    if [ "$program" = qmon ]; then
        # Open the fan tray: its button lies at (588, 296) in the window at (100, 350).
        sleep 1
        xdotool mousemove 708 666 click 1
    fi
    sleep 5
    before=$(cpu_ticks "$pid")
    sleep "$seconds"
    after=$(cpu_ticks "$pid")
    CPU[$program]=$(awk -v d=$((after - before)) -v t="$tick" -v s="$seconds" \
        'BEGIN {printf "%.3f", d / t * 60 / s}')
    PEAK[$program]=$(peak_kb "$pid")
    stop
done

printf '\n%-8s %12s %16s %12s\n' program "start (ms)" "CPU-s / minute" "peak (MB)"
for program in qmon gkrellm conky; do
    printf '%-8s %12s %16s %12.1f\n' "$program" "${START[$program]}" "${CPU[$program]}" \
        "$(awk -v k="${PEAK[$program]}" 'BEGIN {print k / 1024}')"
done
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (b > 0) printf "%.2f", a / b; else print "n/a"}'; }
echo
for other in gkrellm conky; do
    echo "qmon / $other: start $(ratio "${START[qmon]}" "${START[$other]}")," \
        "CPU $(ratio "${CPU[qmon]}" "${CPU[$other]}")," \
        "peak memory $(ratio "${PEAK[qmon]}" "${PEAK[$other]}")"
done
echo
echo "Goals: CPU per minute <= GKrellM's, start-up < 300 ms median, peak < 64 MB."
