#!/usr/bin/env bash
# Whole-process figures of qmon on the default virtual board under Xvfb, beside GKrellM,
# conky and psensor started the same way on the same display in the same run:
#   - start-up: launch to the program's main window mapped (median of several launches),
#     noted by a listener on the display's map events (bench/map_watch.cpp);
#   - CPU seconds per minute while monitoring (qmon with its fan tray open, then with the
#     terminal open too), in several rounds whose order alternates (ABBA), so that a change in
#     the machine's load during the run falls on every program alike;
#   - memory at the end of each monitoring run, from /proc/PID/smaps_rollup: private dirty
#     (heap and written pages: what the program itself costs), USS (every page only it maps)
#     and PSS (its share of every page), and the peak resident size.
# Everything runs in a D-Bus session of its own, as on a desktop (BENCH_SESSION_BUS=0: without
# one), and in a PID namespace of its own when the machine permits one, so that no
# other qmon trips the single-instance check; qmon's main window is found by its process and
# its size, never by its title alone (the "another instance" box has the same title).
# Usage: bench/desktop_bench.sh [--board host|virtual] [BUILD_DIR]   (default: build-app, else
# build). With --board host, qmon runs on the host board over the recorded machine
# tests/host/trees/nct6798-coretemp (QMON_SYSROOT) in monitor-only mode.
# BENCH_SECONDS (default 60) sets the monitoring time, BENCH_ROUNDS (default 2) the number of
# monitoring rounds, BENCH_LAUNCHES (default 7) the number
# of start-up launches, BENCH_PROGRAMS (default "qmon gkrellm conky psensor") the programs
# measured; qmon is always measured. The comparison programs are installed here, for this
# benchmark only.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
board=${QMON_BENCH_BOARD:-virtual}
if [ "${1:-}" = --board ]; then
    board=${2:-}
    shift 2 || true
fi
case $board in host | virtual) ;; *) echo "--board takes host or virtual" >&2; exit 2 ;; esac
build=${1:-}
if [ -z "$build" ]; then
    build="$root/build-app"
    [ -x "$build/app/qmon" ] || build="$root/build"
fi
build=$(cd "$build" && pwd)
seconds=${BENCH_SECONDS:-60}
launches=${BENCH_LAUNCHES:-7}
rounds=${BENCH_ROUNDS:-2}
read -r -a others <<<"${BENCH_PROGRAMS:-qmon gkrellm conky psensor}"
programs=(qmon)
for p in "${others[@]}"; do
    case $p in
    qmon) ;;
    gkrellm | conky | psensor) programs+=("$p") ;;
    *) echo "unknown program \"$p\" in BENCH_PROGRAMS" >&2; exit 2 ;;
    esac
done

if [ -z "${QMON_BENCH_INNER:-}" ]; then
    [ -x "$build/app/qmon" ] || { echo "no qmon in $build (build it first)" >&2; exit 1; }
    need=()
    for p in gkrellm conky-std psensor xdotool x11-utils xvfb xauth dbus-daemon; do
        case $p in gkrellm | psensor) [[ " ${programs[*]} " == *" $p "* ]] || continue ;; esac
        [ "$p" = conky-std ] && { [[ " ${programs[*]} " == *" conky "* ]] || continue; }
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
    if [ "$board" = host ]; then
        mkdir "$work/host"
        for lib in "$build"/board-install/host/*.so; do ln -s "$lib" "$work/host/"; done
        cp -a "$root/tests/host/trees/nct6798-coretemp" "$work/tree"
    else
        "$build/board-install/qmon-board" create "$work/board" >/dev/null
    fi
    cat >"$work/registry.reg" <<REG
Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvane\\Orvane(R) Halvoria]
"InstallDir"="$work"
"ConfigFile"="$work/QMON.ini"
"CelsiusFlag"=dword:00000001
"InitialRunFlag"=dword:00000001
"TOOLTIPSFLAG"=dword:00000000

REG
    # Pages of a file written moments ago (a freshly linked qmon, the new board) stay dirty in
    # the page cache until written back, and smaps counts those of them a process maps as its
    # private dirty memory: written back first, they count as what they are, clean file pages.
    sync
    unset QT_QPA_PLATFORM
    export QMON_BENCH_INNER=1 QMON_BENCH_WORK="$work" QMON_BENCH_BOARD="$board"
    # A shell stays the namespace's first process: xvfb-run in that place never hears that
    # its server is ready.
    isolate=()
    if unshare -pf --mount-proc true 2>/dev/null; then
        isolate=(unshare -pf --mount-proc bash -c '"$@"; exit $?' namespace)
    else
        echo "note: no PID namespace permitted here; running beside the machine's processes"
    fi
    # The programs run in a D-Bus session of their own, as on a desktop. Without one, a Qt
    # program's first shown widget has the accessibility bridge ask for the session bus, and
    # libdbus starts a bus daemon for the display first (50-130 ms of waiting measured here),
    # which no desktop session pays. BENCH_SESSION_BUS=0 measures without a session bus.
    session=()
    if [ "${BENCH_SESSION_BUS:-1}" != 0 ] && command -v dbus-run-session >/dev/null; then
        session=(dbus-run-session --)
    else
        echo "note: no D-Bus session bus; a Qt program starts one for the display at its first window"
    fi
    "${isolate[@]}" xvfb-run -a -s "-screen 0 1280x1024x24" "${session[@]}" "$0" "$build"
    exit $?
fi

# ---- inside Xvfb -------------------------------------------------------------------
work=$QMON_BENCH_WORK
if [ "$board" = host ]; then
    export QMON_SYSROOT="$work/tree" XDG_CONFIG_HOME="$work/config"
else
    export QMON_BOARD="$work/board" QMON_SYSROOT="$work/board/sysroot"
fi
export QMON_REGISTRY="$work/registry.reg"
export HOME="$work/home"
mkdir -p "$HOME/.gkrellm2"
# A GKrellM that has a configuration shows no first-run introduction.
touch "$HOME/.gkrellm2/user-config"
tick=$(getconf CLK_TCK)
main_size=$(file -L "$work/grfx/mon_bg.qmon" | sed -n 's/.*PNG image data, \([0-9]*\) x \([0-9]*\).*/\1x\2/p')
# The terminal drawer shows its tab strip only while closed: it is found by its width.
term_size="$(file -L "$work/grfx/term_bg.qmon" | sed -n 's/.*PNG image data, \([0-9]*\) x .*/\1/p')x*"

now_ms() { date +%s%3N; }

# Starts a program in the background; sets $pid.
launch() {
    case $1 in
    qmon) (cd "$work" && exec ./qmon --board "$board") >/dev/null 2>&1 & ;;
    gkrellm) gkrellm >/dev/null 2>&1 & ;;
    conky) conky >/dev/null 2>&1 & ;;
    psensor) psensor >/dev/null 2>&1 & ;;
    esac
    pid=$!
}

# Ends the program: SIGTERM, and SIGKILL when it is still there 5 s later.
stop() {
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 1 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

# The viewable top-level window of process $pid whose size ("WxH") matches the pattern, as
# "id x y"; fails when there is none. One xdotool asks the server for the process's viewable
# windows; only those are measured. (Asking xprop and xwininfo about every top-level took
# about 60 ms of the machine's two cores per look while the program was starting.)
window_of() {
    local id WIDTH HEIGHT X Y
    for id in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
        WIDTH='' HEIGHT='' X='' Y=''
        eval "$(xdotool getwindowgeometry --shell "$id" 2>/dev/null | grep -E '^(WIDTH|HEIGHT|X|Y)=[0-9-]+$')" || continue
        # shellcheck disable=SC2053
        [[ "${WIDTH:-}x${HEIGHT:-}" == $1 ]] || continue
        echo "$id $X $Y"
        return 0
    done
    return 1
}

# Waits (at most 30 s by the clock: one look can take longer than the pause between looks)
# until a window of the program is viewable, looking every 10 ms (xdotool's own --sync
# waits half a second between looks). conky's window carries no process id, so it is found
# by its class.
wait_mapped() {
    local by=(--pid "$pid")
    [ "$1" = conky ] && by=(--class Conky)
    local deadline=$(($(now_ms) + 30000))
    while [ "$(now_ms)" -lt "$deadline" ]; do
        if [ "$1" = qmon ]; then
            window_of "$main_size" >/dev/null && return 0
        else
            xdotool search --onlyvisible "${by[@]}" >/dev/null 2>&1 && return 0
        fi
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

# The build's start-up timer, when the build has one (a build configured with
# -DQMON_BUILD_BENCHMARKS=ON where the xcb headers are installed).
map_watch="$build/bench/qmon-map-watch"
if [ ! -x "$map_watch" ]; then
    echo "note: no $map_watch in this build (configure it with -DQMON_BUILD_BENCHMARKS=ON):" \
        "start-up is found by polling, which slows the starting program" >&2
fi

# Milliseconds from launch until the program's window maps (qmon: its main window; the
# others: their first top-level window). With the timer, a listener on the root window's map
# events notes the moment, so every program is timed alike and none pays for being watched;
# without it, the polling below is used (it costs the starting program some of the two cores).
startup_ms() {
    local start end
    if [ -x "$map_watch" ]; then
        local size=any ready
        [ "$1" = qmon ] && size=$main_size
        for _ in 1 2 3; do
            local watcher out
            coproc WATCH { exec "$map_watch" "$size" 30000; }
            watcher=$WATCH_PID
            exec {out}<&"${WATCH[0]}"
            read -r ready <&"$out" || ready=''
            start=$(now_ms)
            launch "$1"
            end=''
            [ "$ready" = ready ] && read -r end <&"$out" || true
            exec {out}<&-
            kill "$watcher" 2>/dev/null || true
            wait "$watcher" 2>/dev/null || true
            stop
            if [ -n "$end" ]; then
                echo $((end - start))
                return
            fi
        done
        echo "$1: no window mapped in three launches" >&2
        return
    fi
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
# Private dirty, USS and PSS of process $1 in kB.
memory_kb() {
    awk '/^Private_Dirty:/ {d = $2} /^Private_Clean:/ {c = $2} /^Pss:/ {p = $2}
        END {print d, c + d, p}' "/proc/$1/smaps_rollup"
}

# Per label: start-up, then space-separated figures of every round.
declare -A START CPU DIRTY USS PSS PEAK
# One monitoring run: appends to CPU[$2] and the memory figures for program $1 (label $2).
monitor() {
    if ! launch_mapped "$1"; then
        echo "$2 did not run: no figures for this round" >&2
        return
    fi
    if [ "$1" = qmon ]; then
        sleep 1
        read -r _ mx my < <(window_of "$main_size")
        # The fan tray's button lies at (588, 296) in the main window.
        xdotool mousemove $((mx + 600)) $((my + 306)) click 1
        if [ "$2" = "qmon+term" ]; then
            sleep 1
            # The terminal's open button lies at (10, 6) in its drawer.
            if read -r _ tx ty < <(window_of "$term_size"); then
                xdotool mousemove $((tx + 30)) $((ty + 16)) click 1
            else
                echo "the terminal drawer was not found" >&2
            fi
        fi
    fi
    sleep 5
    local before after dirty uss pss
    before=$(cpu_ticks "$pid")
    sleep "$seconds"
    after=$(cpu_ticks "$pid")
    CPU[$2]+=" $(awk -v d=$((after - before)) -v t="$tick" -v s="$seconds" \
        'BEGIN {printf "%.3f", d / t * 60 / s}')"
    read -r dirty uss pss < <(memory_kb "$pid")
    DIRTY[$2]+=" $dirty"
    USS[$2]+=" $uss"
    PSS[$2]+=" $pss"
    PEAK[$2]+=" $(peak_kb "$pid")"
    stop
}

for program in "${programs[@]}"; do
    # One launch to warm the caches, then the measured ones.
    startup_ms "$program" >/dev/null
    START[$program]=$(for _ in $(seq 1 "$launches"); do startup_ms "$program"; done | median)
done
START[qmon+term]=${START[qmon]}
# Monitoring order: every label, then the same in reverse, and so on.
labels=(qmon qmon+term "${programs[@]:1}")
for round in $(seq 1 "$rounds"); do
    order=("${labels[@]}")
    if ((round % 2 == 0)); then
        order=()
        for ((i = ${#labels[@]} - 1; i >= 0; i--)); do order+=("${labels[i]}"); done
    fi
    for label in "${order[@]}"; do
        monitor "${label%+term}" "$label"
    done
done

# The mean of space-separated figures, scaled by $2 (default 1); n/a when there are none.
mean() {
    awk -v s="${2:-1}" '{for (i = 1; i <= NF; i++) t += $i} END {if (NF) printf "%.3f", t / NF * s; else print "n/a"}' <<<"$1"
}
mb() { mean "$1" 0.0009765625; }

printf '\n%-10s %10s %9s %-24s %9s %8s %8s %9s\n' program "start (ms)" "CPU-s/min" "(rounds)" \
    "dirty(MB)" "USS(MB)" "PSS(MB)" "peak(MB)"
for label in "${labels[@]}"; do
    printf '%-10s %10s %9s %-24s %9.1f %8.1f %8.1f %9.1f\n' "$label" "${START[$label]}" \
        "$(mean "${CPU[$label]:-}")" "(${CPU[$label]# })" "$(mb "${DIRTY[$label]:-}")" \
        "$(mb "${USS[$label]:-}")" "$(mb "${PSS[$label]:-}")" "$(mb "${PEAK[$label]:-}")"
done
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (b + 0 > 0) printf "%.2f", a / b; else print "n/a"}'; }
echo
for other in "${programs[@]:1}"; do
    for label in qmon qmon+term; do
        echo "$label / $other:" \
            "start $(ratio "${START[$label]}" "${START[$other]}")," \
            "CPU $(ratio "$(mean "${CPU[$label]:-}")" "$(mean "${CPU[$other]:-}")")," \
            "private dirty $(ratio "$(mean "${DIRTY[$label]:-}")" "$(mean "${DIRTY[$other]:-}")")," \
            "USS $(ratio "$(mean "${USS[$label]:-}")" "$(mean "${USS[$other]:-}")")," \
            "PSS $(ratio "$(mean "${PSS[$label]:-}")" "$(mean "${PSS[$other]:-}")")"
    done
done
echo
echo "Goals against GKrellM: CPU per minute <= 0.5 x (fan tray open) and <= 1 x (terminal open"
echo "too), private dirty memory <= 2 x, start-up to mapped <= 1 x; qmon on the host board:"
echo "CPU per minute <= 0.25 x (fan tray open). This run: qmon on the $board board."
