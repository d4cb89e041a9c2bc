#!/usr/bin/env bash
# Builds qmon, installs it into build/install and runs it on a virtual board kept in
# build/demo (created from the default profile on first use). When the program asked the
# board to restart, the board is powered on again and the program relaunched, as the
# machine would after a reboot.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

"$root/scripts/deps.sh"

build="$root/build"
install="$build/install"
demo="$build/demo"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_INSTALL_PREFIX="$install" >/dev/null
cmake --build "$build" -j "$(nproc)"

mkdir -p "$demo"
export QMON_REGISTRY="$demo/registry.reg"
export QMON_BOARD="$demo/board"
# The user's presets live beside the board, so reinstalling does not overwrite them; the
# install step adds the installer's other registry values and keeps this one.
if [ ! -f "$QMON_REGISTRY" ]; then
    cat >"$QMON_REGISTRY" <<REG
Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvane\\Orvane(R) Halvoria]
"ConfigFile"="${demo//\\/\\\\}/QMON.ini"

REG
fi
cmake --install "$build" >/dev/null
# The board's /proc, DMI and SMBIOS files stand in for the machine's.
export QMON_SYSROOT="$QMON_BOARD/sysroot"
if [ ! -f "$demo/QMON.ini" ]; then
    cp "$install/QMON.ini" "$demo/QMON.ini"
fi
if [ -x "$install/qmon-board" ] && [ ! -d "$QMON_BOARD" ]; then
    "$install/qmon-board" create "$QMON_BOARD"
fi

cd "$install"
if [ -x ./qmon ]; then
    # Windows need an X display: use the session's, or a virtual one.
    run=(./qmon)
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
        run=(xvfb-run -a -s "-screen 0 1280x1024x24" ./qmon)
    fi
    while true; do
        "${run[@]}" || true
        if [ -x ./qmon-board ] && ./qmon-board show | grep -q "pending reboot yes"; then
            echo "The board restarts with the saved settings."
            ./qmon-board power-on
            continue
        fi
        break
    done
else
    # Until the windows exist: the console smoke of the start-up and the components.
    ./qmon-smoke
fi
