#!/bin/sh
# Runs a command on the current X server with a window manager beside it, when one is installed:
# without one a window cannot go full screen. PLENORA_WINDOW_MANAGER tells the command which.
wm=""
if command -v matchbox-window-manager >/dev/null 2>&1; then
    matchbox-window-manager -use_titlebar no -use_cursor no >/dev/null 2>&1 &
    wm=$!
    export PLENORA_WINDOW_MANAGER=matchbox
    sleep 0.5
fi
"$@"
rc=$?
[ -n "$wm" ] && kill "$wm" 2>/dev/null
exit $rc
