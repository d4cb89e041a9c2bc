# Sourced by the tests that run the real program under Xvfb.
#
# run_isolated_under_xvfb SECONDS COMMAND...: runs COMMAND under a fresh Xvfb screen, in a PID
# namespace of its own when the machine permits one (so that no other qmon on the machine
# trips the single-instance check), killed after SECONDS. A shell stays the namespace's first
# process: xvfb-run in that place never hears that its server is ready.
run_isolated_under_xvfb() {
    local seconds=$1
    shift
    local isolate=()
    if unshare -pf --mount-proc true 2>/dev/null; then
        isolate=(unshare -pf --mount-proc bash -c '"$@"; exit $?' namespace)
    else
        echo "note: no PID namespace permitted here; running beside the machine's processes"
    fi
    # Each run starts its search for a free display at a number of its own. Two runs that
    # look at the same moment would otherwise pick the same display, and an X server in
    # another PID namespace cannot see the first one's process, takes its lock for stale and
    # starts on that display as well: the clients then reach the wrong server.
    local first=$((300 + ($$ % 500) * 8))
    timeout -s KILL "$seconds" "${isolate[@]}" xvfb-run -n "$first" -a \
        -s "-screen 0 1280x1024x24" "$@"
}
