#!/usr/bin/env bash
# The helper's bus policy on a bus of the test's own, set up as the system bus is (no one
# owns names unless a policy says so): root gets the helper's name, an unprivileged user is
# refused it.
#
#   helper_bus_owner_test.sh BUS_POLICY     (needs root)
set -euo pipefail
policy=$(realpath "$1")
name=org.qmon.Helper1
tmp=$(mktemp -d)
chmod 755 "$tmp"
pid=""
cleanup() {
    if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
    rm -rf "$tmp"
}
trap cleanup EXIT

cat >"$tmp/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <listen>unix:path=$tmp/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <deny own="*"/>
    <deny send_type="method_call"/>
    <allow send_type="signal"/>
    <allow send_requested_reply="true" send_type="method_return"/>
    <allow send_requested_reply="true" send_type="error"/>
    <allow receive_type="method_call"/>
    <allow receive_type="method_return"/>
    <allow receive_type="error"/>
    <allow receive_type="signal"/>
    <allow send_destination="org.freedesktop.DBus" send_interface="org.freedesktop.DBus"/>
  </policy>
  <include>$policy</include>
</busconfig>
CONF
dbus-daemon --config-file="$tmp/bus.conf" --nofork --nosyslog --print-address=3 \
    3>"$tmp/address" 2>"$tmp/daemon.log" &
pid=$!
for _ in $(seq 1 100); do
    [ -s "$tmp/address" ] && break
    sleep 0.05
done
address=$(head -n 1 "$tmp/address")
[ -n "$address" ] || { echo "the test's bus did not start" >&2; exit 1; }

request_name() { # as the given user id: the bus's answer to RequestName
    setpriv --reuid "$1" --regid "$1" --clear-groups \
        dbus-send --bus="$address" --print-reply --dest=org.freedesktop.DBus \
        /org/freedesktop/DBus org.freedesktop.DBus.RequestName "string:$name" uint32:0 2>&1 || true
}

failures=0
answer=$(request_name 0)
if ! grep -q 'uint32 1' <<<"$answer"; then
    echo "root could not own $name: $answer" >&2
    failures=1
fi
answer=$(request_name 65534)
if ! grep -q 'AccessDenied' <<<"$answer"; then
    echo "an unprivileged user was not refused $name: $answer" >&2
    failures=1
fi
exit "$failures"
