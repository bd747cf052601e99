#!/usr/bin/env bash
# Installs what is needed, checks the formatting, builds everything and runs every test headless.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
bash "$ROOT/scripts/install-deps.sh"

# Formatting: every tracked C++ file must match the repository's .clang-format.
(
    cd "$ROOT"
    if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git ls-files -z -- '*.cpp' '*.h' '*.hpp' '*.cc'
    else
        find src platform tests tools -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.hpp' \
            -o -name '*.cc' \) -print0
    fi | xargs -0 -r clang-format --dry-run -Werror
) || {
    echo "Formatting differs from .clang-format: run clang-format -i on the files above." >&2
    exit 1
}
# Assertions stay on; debug information is left out: with it the hundred-odd statically linked
# test programs take several gigabytes, more than a CI machine's disk may have free.
plenora_build "$ROOT/build/test" Debug -DPLENORA_BUILD_TESTS=ON \
    -DCMAKE_CXX_FLAGS_DEBUG=-g0 -DCMAKE_C_FLAGS_DEBUG=-g0

plenora_run_tests "$ROOT/build/test" "$@"
