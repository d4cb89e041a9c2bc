#!/usr/bin/env bash
# The Debian packages that scripts/package.sh made, checked as a user would meet them:
#   - their file lists hold the program, its boards, skin, help and catalogs, the desktop
#     files and the library, and nothing of a source install;
#   - the desktop entry and the AppStream data pass their validators; the helper's polkit
#     policy is well-formed XML and its bus policy lets root, and no one else, own its name
#     on a bus of the test's own; installed, its unit passes systemd-analyze verify (where
#     there is one);
#   - installed with apt into a throw-away copy of this machine (overlays over /usr, /etc and
#     /var in a mount namespace of its own), the machine's registry gets the installer's
#     values with the host board, and a value already there is kept, also on reinstall;
#   - the library builds and runs a C caller through pkg-config;
#   - qmon-sensors reads the virtual board, and qmon, started by an unprivileged user from
#     the command path under Xvfb, is the installed program, shows its main window, logs
#     under $XDG_STATE_HOME and ends cleanly on SIGTERM;
#   - a purge leaves nothing of the packages behind but what the user made.
#
#   package_test.sh PACKAGES_DIR SOURCE_DIR
#
# Needs root. Where the machine cannot give a mount namespace with overlays, the packages are
# installed on the machine itself only when QMON_PACKAGE_TEST_ON_MACHINE=1 (CI's throw-away
# machine); otherwise the test fails and says so.
set -euo pipefail
packages=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
# "ok" with a message when no check failed since the mark.
mark=0
checkpoint() { mark=$failures; }
ok() { [ "$failures" -ne "$mark" ] || echo "ok    $*"; }
finish() {
    if [ "$failures" -ne 0 ]; then
        echo "$failures check(s) failed" >&2
        exit 1
    fi
    echo "all package checks passed"
}

deb() { # the one package file of a name
    local files=("$packages/$1"_*.deb)
    [ -f "${files[0]}" ] || { echo "no package $1 in $packages" >&2; exit 1; }
    echo "${files[0]}"
}

if [ "${QMON_PACKAGE_TEST_STAGE:-}" != inside ]; then
    [ "$(id -u)" -eq 0 ] || { echo "the package test needs root" >&2; exit 1; }
    qmon_deb=$(deb qmon)
    lib_deb=$(deb libwendry1)
    dev_deb=$(deb libwendry-dev)
    helper_deb=$(deb qmon-helper)

    checkpoint
    # File lists.
    contents() { dpkg-deb -c "$1" | awk '{print $6}' | sed 's|^\./|/|'; }
    qmon_files=$(contents "$qmon_deb")
    expect_in() { # package-name list path...
        local name=$1 list=$2
        shift 2
        for path in "$@"; do
            grep -qx -- "$path" <<<"$list" || fail "$name lacks $path"
        done
    }
    expect_in qmon "$qmon_files" /usr/bin/qmon /usr/bin/qmon-board \
        /usr/lib/qmon/qmon /usr/lib/qmon/qmon-board /usr/lib/qmon/qmon-registry-defaults \
        /usr/lib/qmon/Torvel.so /usr/lib/qmon/Quilm.so /usr/lib/qmon/Senvio.so \
        /usr/lib/qmon/Vornix.so /usr/lib/qmon/clock.so /usr/lib/qmon/SystemInfoQMON.so \
        /usr/share/qmon/QMON.cfg /usr/share/qmon/QMON.ini /usr/share/qmon/QMON.ico \
        /usr/share/qmon/grfx/splashscreen.bmp /usr/share/qmon/grfx/mon_bg.qmon \
        "/usr/share/qmon/help/Orvane_(R)_Halvoria.html" \
        /usr/share/qmon/lang/de/LC_MESSAGES/qmon.mo /usr/share/qmon/board/profiles/KR77220W.profile \
        /usr/lib/qmon/QMON.cfg /usr/lib/qmon/grfx /usr/lib/qmon/help /usr/lib/qmon/lang \
        /usr/share/applications/org.qmon.qmon.desktop \
        /usr/share/metainfo/org.qmon.qmon.metainfo.xml \
        /usr/share/man/man1/qmon.1.gz /usr/share/man/man1/qmon-board.1.gz \
        /usr/share/doc/qmon/copyright
    for size in 16 22 24 32 48 64 128 256; do
        expect_in qmon "$qmon_files" "/usr/share/icons/hicolor/${size}x${size}/apps/org.qmon.qmon.png"
    done
    # What the build tree holds is packaged too.
    expect_in qmon "$qmon_files" /usr/bin/qmon-sensors /usr/lib/qmon/qmon-sensors \
        /usr/lib/qmon/host/Senvio.so /usr/lib/qmon/host/Vornix.so \
        /usr/share/man/man1/qmon-sensors.1.gz
    helper_files=$(contents "$helper_deb")
    expect_in qmon-helper "$helper_files" /usr/libexec/qmon/qmon-helper \
        /lib/systemd/system/qmon-helper.service \
        /usr/share/dbus-1/system-services/org.qmon.Helper1.service \
        /usr/share/dbus-1/system.d/org.qmon.Helper1.conf \
        /usr/share/polkit-1/actions/org.qmon.fan-control.policy \
        /usr/share/doc/qmon-helper/copyright
    if grep -E 'qmon-helper|/dbus-1/|/polkit-1/|/systemd/' <<<"$qmon_files"; then
        fail "qmon holds the helper's files (above), which are qmon-helper's"
    fi
    expect_in libwendry1 "$(contents "$lib_deb")" /usr/lib/x86_64-linux-gnu/libWendry.so.1
    expect_in libwendry-dev "$(contents "$dev_deb")" /usr/include/Wendry.h \
        /usr/lib/x86_64-linux-gnu/libWendry.so /usr/lib/x86_64-linux-gnu/pkgconfig/wendry.pc
    # A source install's files have no place in a package: its desktop entry naming its own
    # folder, the library inside the program's folder, a registry file.
    if grep -E '^/usr/lib/qmon/(share|lib|include)/|^/var/|libWendry' <<<"$qmon_files"; then
        fail "qmon holds files of a source install (above)"
    fi
    depends=$(dpkg-deb -f "$qmon_deb" Depends)
    for need in xdg-utils libqt6widgets6 libc6; do
        grep -q "\b$need\b" <<<"$depends" || fail "qmon does not depend on $need: $depends"
    done
    grep -q '\bqmon-helper\b' <<<"$(dpkg-deb -f "$qmon_deb" Recommends)" ||
        fail "qmon does not recommend qmon-helper"
    helper_depends=$(dpkg-deb -f "$helper_deb" Depends)
    for need in libsystemd0 libc6 polkitd dbus-system-bus; do
        grep -q "\b$need\b" <<<"$helper_depends" ||
            fail "qmon-helper does not depend on $need: $helper_depends"
    done
    # (grep reads the whole list: an early exit would fail tar, and the pipe, with SIGPIPE.)
    dpkg-deb --ctrl-tarfile "$lib_deb" | tar -t | grep -x './symbols' >/dev/null ||
        fail "libwendry1 has no symbols file"
    # The helper's maintainer scripts: systemd reloads its units on every change and an
    # upgrade restarts a running helper, but nothing starts it (the bus does when qmon calls).
    helper_postinst=$(dpkg-deb -I "$helper_deb" postinst 2>/dev/null || true)
    grep -q 'daemon-reload' <<<"$helper_postinst" || fail "qmon-helper's postinst reloads no units"
    grep -q 'try-restart' <<<"$helper_postinst" ||
        fail "qmon-helper's postinst does not restart a running helper on upgrade"
    if grep -Eq 'deb-systemd-invoke (start|restart)|systemctl (start|enable)' <<<"$helper_postinst"; then
        fail "qmon-helper's postinst starts or enables the helper: $helper_postinst"
    fi
    grep -q 'deb-systemd-invoke stop qmon-helper.service' \
        <<<"$(dpkg-deb -I "$helper_deb" prerm 2>/dev/null || true)" ||
        fail "qmon-helper's prerm does not stop the helper on removal"
    ok "file lists, dependencies and maintainer scripts"

    checkpoint
    # Validators, on the files as packaged.
    extracted=$(mktemp -d)
    trap 'rm -rf "$extracted"' EXIT
    dpkg-deb -x "$qmon_deb" "$extracted"
    desktop-file-validate "$extracted/usr/share/applications/org.qmon.qmon.desktop" ||
        fail "desktop-file-validate"
    appstreamcli validate --no-net "$extracted/usr/share/metainfo/org.qmon.qmon.metainfo.xml" ||
        fail "appstreamcli validate"
    dpkg-deb -x "$helper_deb" "$extracted"
    unit="$extracted/lib/systemd/system/qmon-helper.service"
    grep -qx "ExecStart=/usr/libexec/qmon/qmon-helper" "$unit" ||
        fail "the unit does not start the packaged helper: $(grep ExecStart "$unit")"
    grep -qx "SystemdService=qmon-helper.service" \
        "$extracted/usr/share/dbus-1/system-services/org.qmon.Helper1.service" ||
        fail "the bus activation file does not name the unit"
    python3 "$source_dir/tests/dist/check_helper_policies.py" \
        "$extracted/usr/share/polkit-1/actions/org.qmon.fan-control.policy" \
        "$extracted/usr/share/dbus-1/system.d/org.qmon.Helper1.conf" || fail "the helper's policies"
    bash "$source_dir/tests/dist/helper_bus_owner_test.sh" \
        "$extracted/usr/share/dbus-1/system.d/org.qmon.Helper1.conf" || fail "the helper's bus policy"
    ok "validators"

    # The installing part runs again in a throw-away copy of the machine.
    export QMON_PACKAGE_TEST_STAGE=inside
    if unshare -m -p -f --mount-proc true 2>/dev/null &&
        probe=$(mktemp -d) &&
        unshare -m sh -c 'mkdir "$1/u" "$1/w" &&
            mount -t overlay overlay -o "lowerdir=/etc,upperdir=$1/u,workdir=$1/w" /etc' \
            probe "$probe" 2>/dev/null && rm -rf "$probe"; then
        unshare -m -p -f --mount-proc bash "$0" "$@" || failures=$((failures + 1))
    elif [ "${QMON_PACKAGE_TEST_ON_MACHINE:-}" = 1 ]; then
        echo "note: no throw-away root here; installing on this machine"
        QMON_PACKAGE_TEST_ROOT=machine bash "$0" "$@" || failures=$((failures + 1))
    else
        fail "no mount namespace with overlays here: set QMON_PACKAGE_TEST_ON_MACHINE=1 to" \
            "install the packages on this machine instead"
    fi
    finish
    exit 0
fi

# --- Inside: a throw-away copy of the machine ---------------------------------------------
scratch=$(mktemp -d /tmp/qmon-package-test-XXXXXX)
chmod 755 "$scratch" # the test's user reaches their home inside
if [ "${QMON_PACKAGE_TEST_ROOT:-}" != machine ]; then
    for dir in /usr /etc /var; do
        name=$(basename "$dir")
        mkdir -p "$scratch/overlay/$name/upper" "$scratch/overlay/$name/work"
        mount -t overlay overlay \
            -o "lowerdir=$dir,upperdir=$scratch/overlay/$name/upper,workdir=$scratch/overlay/$name/work" \
            "$dir"
    done
fi
if dpkg-query -W -f='${Status}' qmon 2>/dev/null | grep -q installed; then
    echo "qmon is installed on this machine already; the test needs a machine without it" >&2
    exit 1
fi
qmon_deb=$(deb qmon)
lib_deb=$(deb libwendry1)
dev_deb=$(deb libwendry-dev)
helper_deb=$(deb qmon-helper)
app_key='[HKEY_LOCAL_MACHINE\SOFTWARE\Orvane\Orvane(R) Halvoria]'

checkpoint
# The machine's registry already holds a choice of the administrator's, and the folder a file
# of someone else's.
mkdir -p /var/lib/qmon
printf 'Windows Registry Editor Version 5.00\n\n%s\n"CelsiusFlag"=dword:00000000\n\n' \
    "$app_key" >/var/lib/qmon/registry.reg
echo "kept" >/var/lib/qmon/notes.txt

# What the README tells a user to run.
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
    "$qmon_deb" "$helper_deb" "$lib_deb" "$dev_deb" >"$scratch/apt.log" 2>&1 || {
    cat "$scratch/apt.log" >&2
    fail "apt-get install of the packages"
    finish
}
registry=$(cat /var/lib/qmon/registry.reg)
for line in '"InstallDir"="/usr/lib/qmon"' '"ConfigFile"="/var/lib/qmon/QMON.ini"' \
    '"Board"="host"' '"CelsiusFlag"=dword:00000000' '"InitialRunFlag"=dword:00000001'; do
    grep -qxF -- "$line" <<<"$registry" || fail "the machine's registry lacks $line: $registry"
done
dpkg -i "$qmon_deb" >/dev/null
[ "$(cat /var/lib/qmon/registry.reg)" = "$registry" ] ||
    fail "a reinstall changed the machine's registry: $(cat /var/lib/qmon/registry.reg)"
ok "install: the machine's registry gets the installer's values and keeps the one there"

checkpoint
# The helper's unit as installed, with the units it needs (the system bus's) beside it.
if command -v systemd-analyze >/dev/null; then
    systemd-analyze verify /lib/systemd/system/qmon-helper.service >"$scratch/verify.log" 2>&1 ||
        fail "systemd-analyze verify qmon-helper.service: $(cat "$scratch/verify.log")"
    ok "systemd-analyze verify: the installed helper's unit"
else
    echo "note: no systemd-analyze here; the helper's unit is not verified"
fi

checkpoint
# The library through its pkg-config file.
if cc -o "$scratch/wendry_example" "$source_dir/wmi/example/wendry_example.c" \
    $(pkg-config --cflags --libs wendry) 2>"$scratch/cc.log"; then
    ldd "$scratch/wendry_example" |
        grep -Eq 'libWendry\.so\.1 => (/usr)?/lib/x86_64-linux-gnu/libWendry\.so\.1 ' ||
        fail "the example does not load the installed libWendry: $(ldd "$scratch/wendry_example")"
    "$scratch/wendry_example" >"$scratch/wendry.out" 2>&1 ||
        fail "the example failed: $(cat "$scratch/wendry.out")"
    ok "libwendry-dev builds a caller that runs on libwendry1"
else
    fail "a caller does not build with pkg-config's flags: $(cat "$scratch/cc.log")"
fi

# An unprivileged user with a home of their own.
user_id=65534
home="$scratch/home"
mkdir -p "$home"
chown "$user_id:$user_id" "$home"
as_user() {
    setpriv --reuid "$user_id" --regid "$user_id" --clear-groups \
        env -i PATH=/usr/bin:/bin HOME="$home" XDG_CONFIG_HOME="$home/config" \
        XDG_STATE_HOME="$home/state" LANG=C.UTF-8 "$@"
}

checkpoint
if [ -x /usr/bin/qmon-sensors ]; then
    if as_user qmon-sensors --board virtual >"$scratch/sensors.out" 2>&1 &&
        grep -q ':' "$scratch/sensors.out"; then
        ok "qmon-sensors --board virtual: $(wc -l <"$scratch/sensors.out") readings"
    else
        fail "qmon-sensors --board virtual: $(cat "$scratch/sensors.out")"
    fi
fi

checkpoint
# qmon from the command path, under Xvfb: the installed program maps its main window, logs
# under $XDG_STATE_HOME and ends cleanly on SIGTERM.
main_size=$(file -L /usr/share/qmon/grfx/mon_bg.qmon |
    sed -n 's/.*PNG image data, \([0-9]*\) x \([0-9]*\).*/\1x\2/p')
cat >"$scratch/run_qmon.sh" <<'RUN'
set -u
main_size=$1
qmon >"$HOME/qmon.err" 2>&1 &
pid=$!
mapped=no
for _ in $(seq 1 300); do
    for id in $(xwininfo -root -children 2>/dev/null |
        sed -n 's/^ *\(0x[0-9a-f]*\) "Orvane(R) Halvoria".*/\1/p'); do
        xprop -id "$id" _NET_WM_PID 2>/dev/null | grep -qx "_NET_WM_PID(CARDINAL) = $pid" || continue
        info=$(xwininfo -id "$id" 2>/dev/null) || continue
        grep -q "Map State: IsViewable" <<<"$info" || continue
        w=$(sed -n 's/^ *Width: //p' <<<"$info")
        h=$(sed -n 's/^ *Height: //p' <<<"$info")
        [ "${w}x${h}" = "$main_size" ] && mapped=yes
    done
    [ $mapped = yes ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
echo "mapped=$mapped"
echo "exe=$(readlink "/proc/$pid/exe" 2>/dev/null)"
kill -TERM "$pid" 2>/dev/null
for _ in $(seq 1 200); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid"
    echo "status=killed"
else
    wait "$pid"
    echo "status=$?"
fi
RUN
as_user timeout -s KILL 120 xvfb-run -a -s "-screen 0 1280x1024x24" \
    bash "$scratch/run_qmon.sh" "$main_size" >"$scratch/run.out" 2>&1 || true
result=$(cat "$scratch/run.out")
log="$home/state/qmon/error.out"
if ! grep -qx "mapped=yes" <<<"$result"; then
    fail "qmon's main window did not map: $result; $(cat "$home/qmon.err" 2>/dev/null)"
elif ! grep -qx "exe=/usr/lib/qmon/qmon" <<<"$result"; then
    fail "the process was not the installed program: $result"
elif ! grep -qx "status=0" <<<"$result"; then
    fail "qmon did not end cleanly on SIGTERM: $result; $(cat "$home/qmon.err" 2>/dev/null)"
elif [ ! -f "$log" ] || [ "$(head -n 1 "$log")" != "QMON application started..." ] ||
    [ "$(tail -n 1 "$log")" != "QMON exited gracefully." ]; then
    fail "the error log under XDG_STATE_HOME is not the run's: $(cat "$log" 2>/dev/null)"
else
    ok "qmon ran from /usr/bin as an unprivileged user; log $(wc -l <"$log") lines"
fi
user_registry="$home/config/qmon/registry.reg"
for line in '"InstallDir"="/usr/lib/qmon"' "\"ConfigFile\"=\"$home/config/qmon/QMON.ini\"" \
    '"Board"="host"'; do
    grep -qxF -- "$line" "$user_registry" 2>/dev/null ||
        fail "the user's registry lacks $line: $(cat "$user_registry" 2>/dev/null)"
done

checkpoint
# Purge: nothing of the packages stays but what others made.
packaged_paths=$( (dpkg -L qmon; dpkg -L qmon-helper; dpkg -L libwendry1; dpkg -L libwendry-dev) |
    sort -u)
DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq qmon qmon-helper libwendry1 libwendry-dev \
    >"$scratch/purge.log" 2>&1 || fail "apt-get purge: $(cat "$scratch/purge.log")"
while read -r path; do
    [ -n "$path" ] || continue
    # Folders the system shares with other packages stay.
    # (/lib is the system's link to usr/lib on a merged /usr.)
    case "$path" in /. | /lib) continue ;; /usr | /usr/* | /lib/*) [ -d "$path" ] && [ ! -L "$path" ] &&
        [ -n "$(dpkg -S "$path" 2>/dev/null)" ] && continue ;; esac
    if [ -e "$path" ] || [ -L "$path" ]; then
        fail "left after purge: $path"
    fi
done <<<"$packaged_paths"
for gone in /usr/lib/qmon /usr/share/qmon /var/lib/qmon/registry.reg /var/lib/qmon/QMON.ini \
    /var/lib/qmon/registry.reg.lock; do
    [ ! -e "$gone" ] || fail "left after purge: $gone"
done
[ "$(ls -A /var/lib/qmon)" = notes.txt ] ||
    fail "/var/lib/qmon after purge holds: $(ls -A /var/lib/qmon)"
[ -f "$user_registry" ] || fail "the purge removed the user's own registry"
if dpkg-query -W -f='${Status}\n' qmon qmon-helper libwendry1 libwendry-dev 2>/dev/null |
    grep -q 'installed\|config'; then
    fail "dpkg still knows the packages: $(dpkg-query -W -f='${Package} ${Status}\n' qmon qmon-helper libwendry1 libwendry-dev)"
fi
ok "purge: nothing left but the user's files"

if [ "${QMON_PACKAGE_TEST_ROOT:-}" = machine ]; then
    rm -rf /var/lib/qmon/notes.txt
    rmdir /var/lib/qmon 2>/dev/null || true
fi
rm -rf "$scratch" 2>/dev/null || true
finish
