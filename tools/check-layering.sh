#!/usr/bin/env bash
# Fails when a source file includes a header of a layer above its own.
#
#   tools/check-layering.sh [<repository root>]   checks the tree (default: this script's repo)
#   tools/check-layering.sh --self-test           plants one upward include per rule in a
#                                                 scratch tree and fails unless each is caught
#
# Layers, from the bottom: platform/, src/interfaces, src/events, src/resources, src/os;
# src/renderer, src/audio, src/widgets; src/document; src/featurekit (the
# feature framework); src/playback, src/online; src/features; src/app (the top layer is not
# checked). The renderer is itself layered, lowest first: renderer/interfaces, then
# renderer/staves and renderer/bands (peers that never include each other), then
# renderer/ScoreSystemParts, then the core (the headers directly in src/renderer). A rule names a
# folder by its first path component ("kv"), a sub-folder by its path ("renderer/staves"), and
# the core's own headers by "renderer/*". Audio and widgets are peers that never include each other, and widgets see neither
# the score core (kv/) nor the sound engine (wyn/): they emit what the user asked for. Includes are rooted at src/, src/interfaces or platform/, so the first path component
# of an include names the folder it comes from; a "../" include is refused because it hides that
# folder.
set -euo pipefail
# Rule targets such as "renderer/*" are words, not file patterns.
set -f

TOP="app features playback online featurekit"
MIDDLE="document renderer audio widgets"
# <folder, relative to the root> <folders whose headers it must not include>
RULES=(
    "platform|$TOP $MIDDLE os"
    "src/interfaces|$TOP $MIDDLE os"
    "src/events|$TOP $MIDDLE os"
    "src/resources|$TOP $MIDDLE os"
    "src/os|$TOP $MIDDLE"
    "src/renderer|$TOP document audio widgets"
    "src/renderer/interfaces|renderer/staves renderer/bands renderer/ScoreSystemParts renderer/*"
    "src/renderer/staves|renderer/bands renderer/ScoreSystemParts renderer/*"
    "src/renderer/bands|renderer/staves renderer/ScoreSystemParts renderer/*"
    "src/renderer/ScoreSystemParts|renderer/*"
    "src/audio|$TOP document widgets"
    "src/widgets|$TOP document audio kv wyn"
    "src/document|$TOP"
    "src/featurekit|app features playback online"
    "src/playback|app features online"
    "src/online|app features playback"
    "src/features|app"
)

# Prints one line per offending include below <root>; returns 1 when there is any.
check_tree() {
    local root="$1" found=0 rule folder
    for rule in "${RULES[@]}"; do
        folder="${rule%%|*}"
        [ -d "$root/$folder" ] || continue
        find "$root/$folder" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' \) \
            -print0 | sort -z | xargs -0 -r awk -v root="$root/" -v folder="$folder" \
            -v banned=" ${rule#*|} " '
            /^[ \t]*#[ \t]*include[ \t]*[<"]/ {
                header = $0
                sub(/^[^<"]*[<"]/, "", header)
                sub(/[">].*$/, "", header)
                first = header
                sub(/\/.*$/, "", first)
                file = substr(FILENAME, length(root) + 1)
                if (header ~ /(^|\/)\.\.\//) {
                    printf "%s:%d: \"%s\": includes are rooted at src/ or platform/\n", file, FNR, header
                    bad = 1
                } else if (header ~ /\//) {
                    second = header
                    sub(/^[^\/]*\//, "", second)
                    sub(/\/.*$/, "", second)
                    nested = header ~ /^[^\/]*\/[^\/]*\//
                    if (index(banned, " " first " ")) {
                        printf "%s:%d: \"%s\": %s must not include %s/\n", file, FNR, header, folder, first
                        bad = 1
                    } else if (nested && index(banned, " " first "/" second " ")) {
                        printf "%s:%d: \"%s\": %s must not include %s/%s/\n", file, FNR, header, folder, first, second
                        bad = 1
                    } else if (!nested && index(banned, " " first "/* ")) {
                        printf "%s:%d: \"%s\": %s must not include the %s core\n", file, FNR, header, folder, first
                        bad = 1
                    }
                }
            }
            END { exit bad }' || found=1
    done
    return $found
}

# The header a planted include names for a rule's target, and a file name for the plant.
planted_header() {
    case "$1" in
    */\*) echo "${1%/\*}/x.h" ;;
    *) echo "$1/x.h" ;;
    esac
}
plant_name() {
    local name="${1//./dot}"
    name="${name//\//_}"
    echo "${name//\*/core}"
}

self_test() {
    local failed=0 rule folder target report
    scratch="$(mktemp -d)"
    trap 'rm -rf "$scratch"' EXIT
    # A tree that obeys every rule passes.
    mkdir -p "$scratch/clean/src/renderer/staves" "$scratch/clean/src/document"
    printf '#include "renderer/interfaces/kvpainter.h"\n#include <QString>\n' \
        >"$scratch/clean/src/renderer/staves/clean.h"
    printf '#include "audio/audiolayer.h"\n#include "kv/score.h"\n' \
        >"$scratch/clean/src/document/clean.cpp"
    if ! check_tree "$scratch/clean" >/dev/null; then
        echo "self-test: a clean tree was refused"
        failed=1
    fi
    # Each banned folder of each rule, planted in a sub-folder, is caught.
    mkdir -p "$scratch/plant"
    for rule in "${RULES[@]}"; do
        folder="${rule%%|*}"
        mkdir -p "$scratch/plant/$folder/sub"
        for target in ${rule#*|} ..; do
            printf '#include <QObject>\n  #  include <%s>\n' "$(planted_header "$target")" \
                >"$scratch/plant/$folder/sub/$(plant_name "$target").h"
        done
    done
    report="$(check_tree "$scratch/plant" || true)"
    for rule in "${RULES[@]}"; do
        folder="${rule%%|*}"
        for target in ${rule#*|} ..; do
            if ! grep -q "^$folder/sub/$(plant_name "$target").h:2: " <<<"$report"; then
                echo "self-test: $folder including $target/ was not caught"
                failed=1
            fi
        done
    done
    [ $failed -eq 0 ] && echo "self-test: every planted include was caught"
    return $failed
}

if [ "${1:-}" = "--self-test" ]; then
    self_test
    exit
fi
root="$(cd "${1:-$(dirname "${BASH_SOURCE[0]}")/..}" && pwd)"
if check_tree "$root"; then
    echo "layering: no upward include"
else
    echo "layering: the includes above go up a layer; report up through signals or a host interface"
    exit 1
fi
