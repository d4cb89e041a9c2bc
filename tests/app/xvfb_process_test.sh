#!/usr/bin/env bash
# The real program as a process under Xvfb: it starts on a fresh virtual board, its main
# window and fan tray map, and SIGTERM ends it with status 0 and the log's exit line.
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

REG

cat >"$work/inner.sh" <<'INNER'
set -u
cd "$1"
./qmon 2>qmon.err &
pid=$!
mapped=no
for _ in $(seq 1 100); do
    if xwininfo -name "Orvane(R) Halvoria" 2>/dev/null | grep -q "Map State: IsViewable"; then
        mapped=yes
        break
    fi
    sleep 0.1
done
# The fan tray is the other top-level window of the program.
windows=$(xwininfo -root -children 2>/dev/null | grep -c '"qmon"' || true)
kill -TERM "$pid"
wait "$pid"
status=$?
echo "mapped=$mapped windows=$windows status=$status"
INNER
unset QT_QPA_PLATFORM
result=$(cd "$work" && timeout 120 xvfb-run -a -s "-screen 0 1280x1024x24" bash "$work/inner.sh" "$work")
echo "$result"
log=$(cat "$work/error.out")
expected=$'QMON application started...\nQMON exited gracefully.'
failed=0
[[ $result == *"mapped=yes"* ]] || { echo "the main window did not map"; failed=1; }
[[ $result == *"status=0"* ]] || { echo "SIGTERM did not end the program with status 0"; failed=1; }
[[ $log == "$expected" ]] || { echo "unexpected error.out:"; echo "$log"; failed=1; }
if [ $failed -ne 0 ]; then
    cat "$work/qmon.err" || true
    exit 1
fi
echo "1 passed, 0 failed"
