#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer in build/sanitize and runs
# every test headless that way; any report fails its test. Arguments go to ctest. PLENORA_JOBS
# limits the parallel build and test jobs (default: all cores).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
bash "$ROOT/scripts/install-deps.sh"
plenora_build "$ROOT/build/sanitize" Debug -DPLENORA_BUILD_TESTS=ON -DPLENORA_SANITIZE=ON

# Leaks inside system libraries (fontconfig, D-Bus, ...) are theirs, listed in the suppressions.
export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=0:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$ROOT/scripts/sanitize-leaks.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

plenora_run_tests "$ROOT/build/sanitize" "$@"
