#!/usr/bin/env bash
# Runs clang-tidy (the project's .clang-tidy) over the C++ sources changed since a git
# revision (default: the last commit, plus uncommitted changes) or over the files given
# after "--". Any finding fails the script. The whole tree takes over an hour of processor
# time on two cores, so CI does not run it; run it before committing.
#   bash scripts/tidy.sh [REV]       files changed since REV
#   bash scripts/tidy.sh -- FILE...  these files
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

db="$root/build"
if [ ! -f "$db/compile_commands.json" ]; then
    echo "error: $db/compile_commands.json is missing; build first (bash scripts/test.sh)" >&2
    exit 1
fi

files=()
if [ "${1:-}" = "--" ]; then
    shift
    files=("$@")
else
    rev=${1:-HEAD~1}
    mapfile -t files < <({ git diff --name-only "$rev" -- '*.cpp'; git ls-files --others --exclude-standard -- '*.cpp'; } | sort -u)
fi

# Only files the build compiles have a command line to check with.
checked=()
for f in "${files[@]}"; do
    [ -f "$f" ] || continue
    if grep -q "\"file\": \"$root/$f\"" "$db/compile_commands.json"; then
        checked+=("$f")
    fi
done
if [ ${#checked[@]} -eq 0 ]; then
    echo "no compiled C++ files to check"
    exit 0
fi
echo "clang-tidy: ${#checked[@]} file(s)"
printf '%s\n' "${checked[@]}" | xargs -P "$(nproc)" -n 1 clang-tidy -p "$db" --quiet --warnings-as-errors='*'
