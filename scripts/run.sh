#!/usr/bin/env bash
# Installs what is needed, builds the player (Release) and starts it with our online library:
# tools/library-server runs on loopback for as long as the player does, and the player's library
# site, redirect server, update service and support form point at it (unless
# PLENORA_LIBRARY_SITE is already set, in which case the environment is left as it is).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
bash "$ROOT/scripts/install-deps.sh"
plenora_build "$ROOT/build/release" Release -DPLENORA_BUILD_TESTS=OFF

BIN="$ROOT/build/release/bin"
# The web engine's sandbox cannot run as root; for any other user it stays on.
if [ "$(id -u)" = 0 ]; then
    export QTWEBENGINE_DISABLE_SANDBOX=1
fi
if [ -n "${PLENORA_LIBRARY_SITE:-}" ]; then
    exec "$BIN/plenora-player" "$@"
fi

STATE="$(mktemp -d)"
SERVER_PID=""
cleanup() {
    if [ -n "$SERVER_PID" ]; then
        kill "$SERVER_PID" 2>/dev/null || true
        wait "$SERVER_PID" 2>/dev/null || true
    fi
    rm -rf "$STATE"
}
trap cleanup EXIT
"$BIN/library-server" --port-file "$STATE/port" --log "$ROOT/build/release/library-server.log" \
    > "$STATE/server.out" 2>&1 &
SERVER_PID=$!
for _ in $(seq 1 100); do
    [ -s "$STATE/port" ] && break
    if ! kill -0 "$SERVER_PID" 2>/dev/null; then
        cat "$STATE/server.out" >&2
        echo "run.sh: the library server did not start; the player starts without it" >&2
        SERVER_PID=""
        break
    fi
    sleep 0.1
done
if [ -s "$STATE/port" ]; then
    LIBRARY="http://127.0.0.1:$(cat "$STATE/port")"
    export PLENORA_LIBRARY_SITE="$LIBRARY" PLENORA_REDIRECT_SERVER="$LIBRARY"
    export PLENORA_UPDATE_SERVICE="$LIBRARY" PLENORA_SUPPORT_FORM="$LIBRARY"
    echo "Online library: $LIBRARY (requests logged in build/release/library-server.log)"
fi
"$BIN/plenora-player" "$@"
