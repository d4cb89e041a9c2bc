#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing qmon need.
# Idempotent: the package lists are refreshed only when something is missing.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config ccache
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    qt6-base-dev qt6-base-dev-tools libgl-dev qt6-translations-l10n
    gettext clang libclang-rt-14-dev clang-format
    xvfb xauth procps x11-utils libxcb1-dev
    libsystemd-dev dbus-daemon python3-dbusmock
    fonts-dejavu-core fonts-urw-base35 fonts-droid-fallback
    dpkg-dev debhelper lintian desktop-file-utils appstream xdg-utils xdotool
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    if [ "$(id -u)" -ne 0 ]; then
        echo "error: missing packages and not running as root: ${missing[*]}" >&2
        exit 1
    fi
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
