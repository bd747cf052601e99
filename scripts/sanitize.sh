#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer in build/sanitize and runs
# every test headless that way; any report fails its test. Then builds the window tests optimised
# (-O2) with AddressSanitizer in build/sanitize-o2 and runs them again: use-after-free faults in
# the window's teardown that a debug build hides show there. With --tsan first, builds the engine
# and audio tests with ThreadSanitizer in build/tsan instead and runs them (`ctest -L tsan`, with
# the suppressions of scripts/sanitize-tsan.supp). Other arguments go to ctest. PLENORA_JOBS
# limits the parallel build and test jobs (default: all cores).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
bash "$ROOT/scripts/install-deps.sh"

if [ "${1:-}" = "--tsan" ]; then
    shift
    cmake -S "$ROOT" -B "$ROOT/build/tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
        -DPLENORA_BUILD_TESTS=ON -DPLENORA_TSAN=ON >/dev/null
    cmake --build "$ROOT/build/tsan" --target tsan-tests --parallel "${PLENORA_JOBS:-$(nproc)}"
    plenora_run_tests "$ROOT/build/tsan" -L tsan "$@"
    exit
fi
plenora_build "$ROOT/build/sanitize" Debug -DPLENORA_BUILD_TESTS=ON -DPLENORA_SANITIZE=ON

# Every process of the run keeps the libraries it loads until it exits (see the source); the
# sanitizer runtime is then no longer the first library, which is intended.
KEEP_LOADED="$ROOT/build/sanitize/sanitize-keep-loaded.so"
if [ ! "$KEEP_LOADED" -nt "$ROOT/scripts/sanitize-keep-loaded.cpp" ]; then
    c++ -shared -fPIC -O2 -o "$KEEP_LOADED" "$ROOT/scripts/sanitize-keep-loaded.cpp"
fi
export LD_PRELOAD="$KEEP_LOADED${LD_PRELOAD:+:$LD_PRELOAD}"

# Leaks inside system libraries (fontconfig, D-Bus, ...) are theirs, listed in the leak
# suppressions; the other reports inside system libraries in the AddressSanitizer ones.
# new-delete-type-mismatch is off: see sanitize-asan.supp for why it cannot be listed there.
export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=0:strict_string_checks=1:verify_asan_link_order=0:new_delete_type_mismatch=0:suppressions=$ROOT/scripts/sanitize-asan.supp"
export LSAN_OPTIONS="suppressions=$ROOT/scripts/sanitize-leaks.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

# Each run in a subshell (plenora_run_tests changes folder and sets an exit trap); both runs
# happen, and the script fails when either did.
status=0
( plenora_run_tests "$ROOT/build/sanitize" "$@" ) || status=1

# The tests that make the main window and tear it down, again optimised.
WINDOW_TESTS=(app.startup app.window app.allactions app.windowscreenshot features.display
    features.displayscreenshot features.track_features features.status_bar_window
    features.sections_and_print features.printpages playback.transport playback.trackrows)
targets=()
pattern=""
for test in "${WINDOW_TESTS[@]}"; do
    targets+=("test_${test//./_}")
    pattern+="${pattern:+|}${test//./\\.}"
done
cmake -S "$ROOT" -B "$ROOT/build/sanitize-o2" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1" \
    -DPLENORA_BUILD_TESTS=ON -DPLENORA_SANITIZE=ON >/dev/null
cmake --build "$ROOT/build/sanitize-o2" --parallel "${PLENORA_JOBS:-$(nproc)}" --target "${targets[@]}"
( plenora_run_tests "$ROOT/build/sanitize-o2" -R "^($pattern)\$" ) || status=1
exit $status
