#!/usr/bin/env bash
# Builds every libFuzzer target (targets named "*_fuzz") with clang into build-fuzz and runs
# each for a short while: FUZZ_SECONDS (default 30) each, or FUZZ_RUNS executions when set.
# A crash, leak or sanitizer report fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

"$root/scripts/deps.sh"

dir="$root/build-fuzz"
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQMON_BUILD_FUZZERS=ON -DQMON_BUILD_TESTS=ON \
    -DQMON_WERROR="${QMON_WERROR:-OFF}" >/dev/null
mapfile -t targets < <(ninja -C "$dir" -t targets all | sed -n 's/^\([A-Za-z0-9_]*_fuzz\): .*/\1/p' | grep -v '^cmake_' | sort -u)
if [ ${#targets[@]} -eq 0 ]; then
    echo "no fuzz targets"
    exit 0
fi
cmake --build "$dir" -j "$(nproc)" --target "${targets[@]}"

seconds=${FUZZ_SECONDS:-30}
export ASAN_OPTIONS=detect_leaks=1
export QT_QPA_PLATFORM=offscreen
for t in "${targets[@]}"; do
    exe=$(find "$dir" -type f -name "$t" -perm -u+x | head -n 1)
    [ -n "$exe" ] || { echo "fuzz target $t was not built" >&2; exit 1; }
    corpus="$dir/corpus/$t"
    mkdir -p "$corpus"
    args=(-max_total_time="$seconds" -print_final_stats=1 -timeout=10)
    if [ -n "${FUZZ_RUNS:-}" ]; then
        args=(-runs="$FUZZ_RUNS" -print_final_stats=1 -timeout=10)
    fi
    echo "== $t"
    log="$dir/$t.log"
    if ! (cd "$dir" && "$exe" "${args[@]}" "$corpus" >"$log" 2>&1); then
        tail -n 60 "$log" >&2
        echo "fuzz target $t found a fault (log: $log)" >&2
        exit 1
    fi
    grep -E 'stat::number_of_executed_units' "$log" || true
done
