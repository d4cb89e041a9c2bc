#!/usr/bin/env bash
# The manual pages format without a warning, and they describe the programs as they are:
# every option a page names is one its program's usage names and the other way round, and
# every command of qmon-board's page is one the program knows, every command of its usage is
# in the page.
#
#   man_pages_test.sh MAN_DIR QMON_BOARD QMON_SENSORS [QMON]
set -euo pipefail
man_dir=$1
board=$2
sensors=$3
program=${4:-}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

for page in "$man_dir"/*.1; do
    warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
        man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null || echo "man failed")
    [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
done

# The long options a page or a usage text names, one a line.
page_options() { grep -o '\\-\\-[a-z][a-z-]*' "$1" | sed 's/\\-/-/g' | sort -u; }
text_options() { grep -o -- '--[a-z][a-z-]*' | sort -u; }

check_options() {
    local page=$1 program=$2 usage
    usage=$("$program" --help 2>&1 || true)
    [ -n "$usage" ] || fail "$(basename "$program") --help printed nothing"
    local option
    while read -r option; do
        fail "$(basename "$page") names $option, unknown to the program"
    done < <(comm -23 <(page_options "$page") <(text_options <<<"$usage"))
    while read -r option; do
        fail "$(basename "$page") lacks the program's $option"
    done < <(comm -13 <(page_options "$page") <(text_options <<<"$usage"))
}

check_options "$man_dir/qmon-board.1" "$board"
check_options "$man_dir/qmon-sensors.1" "$sensors"
# qmon tells its options before it needs a display.
if [ -n "$program" ]; then
    check_options "$man_dir/qmon.1" "$program"
fi

# qmon-board's commands: the first word after each .TP in the COMMANDS section.
page_commands=$(awk '/^\.SH /{inside = ($2 == "COMMANDS")} inside && tp {print $2} {tp = ($1 == ".TP")}' \
    "$man_dir/qmon-board.1" | tr -d '"' | sed 's/\\-/-/g' | sort -u)
[ -n "$page_commands" ] || fail "qmon-board.1 lists no commands"
# A board to run them on: without one, most commands stop before they are told apart.
"$board" create "$tmp/board" >/dev/null
for command in $page_commands; do
    out=$("$board" --board "$tmp/board" "$command" 2>&1 || true)
    if grep -q "unknown command" <<<"$out"; then
        fail "qmon-board.1 describes '$command', which qmon-board does not know"
    fi
done
usage_commands=$("$board" help | awk '/^  [a-z]/{print $1}' | sort -u)
[ -n "$usage_commands" ] || fail "qmon-board help lists no commands"
for command in $usage_commands; do
    grep -qx -- "$command" <<<"$page_commands" || fail "qmon-board.1 lacks the command '$command'"
done

if [ "$failures" -ne 0 ]; then
    exit 1
fi
echo "manual pages agree with the programs"
