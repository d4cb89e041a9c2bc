#!/usr/bin/env bash
# Builds qmon and runs every test. With --asan the build goes to build-asan with
# AddressSanitizer and UndefinedBehaviorSanitizer; with --tsan to build-tsan with
# ThreadSanitizer (running the tests labelled "threads"). QMON_WERROR=ON in the environment
# makes every compiler warning an error (CI sets it).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

mode=plain
case "${1:-}" in
    --asan) mode=asan ;;
    --tsan) mode=tsan ;;
    "") ;;
    *) echo "usage: $0 [--asan|--tsan]" >&2; exit 2 ;;
esac

"$root/scripts/deps.sh"

jobs=$(nproc)
case $mode in
    plain) dir=build; san="" ;;
    asan) dir=build-asan; san=asan ;;
    tsan) dir=build-tsan; san=tsan ;;
esac

cmake -S "$root" -B "$root/$dir" -G Ninja -DQMON_SANITIZER="$san" \
    -DQMON_WERROR="${QMON_WERROR:-OFF}" >/dev/null
if [ $mode = tsan ]; then
    # Only the thread tests (and the libraries they load) run under ThreadSanitizer.
    cmake --build "$root/$dir" -j "$jobs" --target thread_tests
else
    cmake --build "$root/$dir" -j "$jobs"
fi

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
ctest_args=(--test-dir "$root/$dir" --output-on-failure -j "$jobs" --no-tests=error)
if [ $mode = tsan ]; then
    ctest_args+=(-L threads)
fi
ctest "${ctest_args[@]}"
