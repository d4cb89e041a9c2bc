#!/usr/bin/env bash
# Takes the README's and the AppStream data's screenshots from the real program: builds it,
# installs it into a scratch folder with a fresh virtual board, runs it under Xvfb, clicks
# its buttons with xdotool and grabs the screen (qmon-screen-grab) into dist/screenshots/:
#   main-window.png   the main window with the fan tray open
#   cooling-page.png  the terminal's cooling page
#   report.png        the terminal's system report
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

"$root/scripts/deps.sh"
build="$root/build"
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DQMON_SANITIZER= \
        -DQMON_WERROR="${QMON_WERROR:-OFF}" >/dev/null
fi
cmake --build "$build" -j "$(nproc)"

work=$(mktemp -d /tmp/qmon-screenshots-XXXXXX)
trap 'rm -rf "$work"' EXIT
app="$work/app"
cmake --install "$build" --prefix "$app" --component Unspecified >/dev/null
export QMON_REGISTRY="$work/registry.reg" QMON_BOARD="$work/board"
export QMON_SYSROOT="$QMON_BOARD/sysroot" LANG=C.UTF-8 LC_ALL=C.UTF-8
"$app/qmon-registry-defaults" --board virtual "$app" "$QMON_REGISTRY" >/dev/null
"$app/qmon-board" create "$QMON_BOARD" >/dev/null
out="$root/dist/screenshots"
mkdir -p "$out"

cat >"$work/shoot.sh" <<'SHOOT'
set -euo pipefail
app=$1 out=$2 grab=$3
cd "$app"
./qmon 2>"$app/qmon.err" &
pid=$!
trap 'kill -TERM $pid 2>/dev/null || true' EXIT

# The program's viewable top-level window of a width (and height, when given), by process id.
window_of_size() { # width [height]
    local id info
    for id in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
        info=$(xwininfo -id "$id" 2>/dev/null) || continue
        [ "$(sed -n 's/^ *Width: //p' <<<"$info")" = "$1" ] || continue
        [ -z "${2:-}" ] || [ "$(sed -n 's/^ *Height: //p' <<<"$info")" = "$2" ] || continue
        echo "$id"
        return 0
    done
    return 1
}
main=""
for _ in $(seq 1 300); do
    main=$(window_of_size 640 330) && break
    kill -0 "$pid" || { cat "$app/qmon.err" >&2; exit 1; }
    sleep 0.1
done
[ -n "$main" ] || { echo "the main window did not map" >&2; exit 1; }
terminal=$(window_of_size 600) || { echo "no terminal window" >&2; exit 1; }
sleep 4 # the gauges reach the board's values

click() { # window x y (window coordinates)
    xdotool mousemove --window "$1" "$2" "$3" click 1
    sleep 2 # the drawer slides, the page draws
}
# The rectangle around every viewable window of the program, grabbed into a file.
shoot() {
    local id info x y w h x0=100000 y0=100000 x1=0 y1=0
    for id in $(xdotool search --onlyvisible --pid "$pid"); do
        info=$(xwininfo -id "$id")
        x=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
        y=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
        w=$(sed -n 's/^ *Width: //p' <<<"$info")
        h=$(sed -n 's/^ *Height: //p' <<<"$info")
        ((w > 1 && h > 1)) || continue
        ((x < x0)) && x0=$x
        ((y < y0)) && y0=$y
        ((x + w > x1)) && x1=$((x + w))
        ((y + h > y1)) && y1=$((y + h))
    done
    "$grab" "$out/$1" "$x0" "$y0" $((x1 - x0)) $((y1 - y0))
    echo "$out/$1: $((x1 - x0)) x $((y1 - y0))"
}

click "$main" 608 309 # FANTRAY_BUTTON
shoot main-window.png
click "$terminal" 66 18 # TERM_OPEN_BTN: the tuning pages
click "$terminal" 62 79 # COOLING_TAB
shoot cooling-page.png
click "$terminal" 322 18 # REPORT_TAB
shoot report.png
SHOOT

unset QT_QPA_PLATFORM
isolate=()
if unshare -pf --mount-proc true 2>/dev/null; then
    isolate=(unshare -pf --mount-proc bash -c '"$@"; exit $?' namespace)
fi
timeout -s KILL 120 "${isolate[@]}" xvfb-run -a -s "-screen 0 1280x1024x24" \
    bash "$work/shoot.sh" "$app" "$out" "$build/dist/qmon-screen-grab"
