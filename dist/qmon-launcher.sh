#!/bin/sh
# qmon as a distribution installs it: the program's directory is ../lib/qmon beside this
# command, and the program runs with it as its working directory.
#
# Each user runs the program on a registry file of their own, with the preset file beside it
# ($XDG_CONFIG_HOME/qmon/, else ~/.config/qmon/): the installer's values, with the host board
# as the board, are added to it when missing, and whatever is there already is kept. The
# machine's registry under /var/lib/qmon is written by the package only. When QMON_REGISTRY
# is set, that file is used as it is.
set -eu

command=$(readlink -f "$0")
appdir=$(cd "$(dirname "$command")/../lib/qmon" && pwd)

if [ -z "${QMON_REGISTRY:-}" ]; then
    case "${XDG_CONFIG_HOME:-}" in
    /*) config="$XDG_CONFIG_HOME/qmon" ;;
    *)
        case "${HOME:-}" in
        /*) config="$HOME/.config/qmon" ;;
        *)
            echo "qmon: neither XDG_CONFIG_HOME nor HOME names a folder for the settings" >&2
            exit 1
            ;;
        esac
        ;;
    esac
    QMON_REGISTRY="$config/registry.reg"
    export QMON_REGISTRY
    "$appdir/qmon-registry-defaults" --board host --config-file "$config/QMON.ini" \
        "$appdir" "$QMON_REGISTRY" >/dev/null
fi

cd "$appdir"
exec ./qmon "$@"
