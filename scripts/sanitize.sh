#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer in build/sanitize and runs
# every test headless that way; any report fails its test. Then it builds the tests that make the
# main window, and what they need, optimised (RelWithDebInfo, -O2 for the C++ code, the project's
# only language) with the same sanitizers in build/sanitize-o2 and runs them there: some faults of
# freed memory show only when the optimiser reuses it. The library view's module is built in each
# tree with the same sanitizers as the player that loads it. Each tree's tests run right after its
# build, so that the first reports come before the second build. With
# --window first, only that optimised run. With --tsan first, builds the engine and audio tests
# with ThreadSanitizer in build/tsan instead and runs them (`ctest -L tsan`, with the suppressions
# of scripts/sanitize-tsan.supp). Other arguments go to ctest. PLENORA_JOBS limits the parallel
# build and test jobs (default: all cores).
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
WINDOW_ONLY=0
if [ "${1:-}" = "--window" ]; then
    shift
    WINDOW_ONLY=1
fi
# The tests that make the main window or follow its views (and destroy them): the application's,
# the features' and the playback panels'.
WINDOW_TESTS='^(app|features|playback)\.'
# The trees are built in the environment the script was started in, not the test run's below.
ORIGINAL_PRELOAD="${LD_PRELOAD:-}"
with_build_env() { # <command...>
    (
        unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS
        if [ -n "$ORIGINAL_PRELOAD" ]; then
            export LD_PRELOAD="$ORIGINAL_PRELOAD"
        else
            unset LD_PRELOAD
        fi
        "$@"
    )
}

# Leaks inside system libraries (fontconfig, D-Bus, ...) are theirs, listed in the leak
# suppressions; the other reports inside system libraries in the AddressSanitizer ones. The tests
# that run the web engine or draw with OpenGL on an X server add their own settings
# (plenora_web_engine_tests and plenora_keep_libraries_loaded in cmake/PlenoraTargets.cmake).
export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=0:strict_string_checks=1:suppressions=$ROOT/scripts/sanitize-asan.supp"
export LSAN_OPTIONS="suppressions=$ROOT/scripts/sanitize-leaks.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

# Both runs run; either one failing fails the script.
status=0
if [ "$WINDOW_ONLY" = 0 ]; then
    with_build_env plenora_build "$ROOT/build/sanitize" Debug -DPLENORA_BUILD_TESTS=ON \
        -DPLENORA_SANITIZE=ON
    (plenora_run_tests "$ROOT/build/sanitize" "$@") || status=1
fi
# The optimised tree builds only the window tests' programs and what they depend on.
O2="$ROOT/build/sanitize-o2"
with_build_env cmake -S "$ROOT" -B "$O2" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPLENORA_BUILD_TESTS=ON -DPLENORA_SANITIZE=ON \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g -DNDEBUG" >/dev/null
mapfile -t WINDOW_TARGETS < <(ctest --test-dir "$O2" -N -V -R "$WINDOW_TESTS" |
    grep -o '/bin/test_[A-Za-z0-9_]*' | sed 's|^/bin/||' | sort -u)
with_build_env cmake --build "$O2" --parallel "${PLENORA_JOBS:-$(nproc)}" \
    --target "${WINDOW_TARGETS[@]}" sanitize_keep_loaded
(plenora_run_tests "$O2" -R "$WINDOW_TESTS" "$@") || status=1
exit $status
