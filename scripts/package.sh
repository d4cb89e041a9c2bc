#!/usr/bin/env bash
# Builds the Debian packages into build/packages/ from the plain build tree build/ (brought up
# to date first, configured as scripts/test.sh configures it when it does not exist yet), and
# checks them with lintian (any error fails).
#
# The packaging lives in dist/debian/. It is copied to build/packaging/ and built there with
# dpkg-buildpackage, so that the source tree stays clean; its rules lay the files out with the
# build's install components instead of compiling anything again.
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

version=$(dpkg-parsechangelog -l "$root/dist/debian/changelog" -S Version)
project_version=$(sed -n 's/^project(qmon VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
if [ "$version" != "$project_version" ]; then
    echo "error: dist/debian/changelog is at $version, the project at $project_version:" \
        "add a changelog entry for the new version" >&2
    exit 1
fi

stage="$build/packaging"
out="$build/packages"
rm -rf "$stage" "$out"
mkdir -p "$stage/qmon-$version" "$out"
cp -a "$root/dist/debian" "$stage/qmon-$version/"
(cd "$stage/qmon-$version" &&
    QMON_BUILD_DIR="$build" dpkg-buildpackage --build=binary --no-sign >"$stage/build.log" 2>&1) ||
    {
        tail -n 40 "$stage/build.log" >&2
        echo "error: dpkg-buildpackage failed; the whole log is $stage/build.log" >&2
        exit 1
    }
mv "$stage"/*.deb "$stage"/*.changes "$stage"/*.buildinfo "$out/"

echo "lintian:"
lintian --fail-on error --info "$out"/*.changes
ls -1 "$out"
