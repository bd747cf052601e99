#!/usr/bin/env bash
# Installs what is needed, builds the player (Release) and starts it.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
bash "$ROOT/scripts/install-deps.sh"
plenora_build "$ROOT/build/release" Release -DPLENORA_BUILD_TESTS=OFF
exec "$ROOT/build/release/bin/plenora-player" "$@"
