#!/usr/bin/env bash
# Fails when a source file includes a header of a layer above its own.
#
#   tools/check-layering.sh [<repository root>]   checks the tree (default: this script's repo)
#   tools/check-layering.sh --self-test           plants one upward include per rule in a
#                                                 scratch tree and fails unless each is caught
#   tools/check-layering.sh --seam-uses           prints the global look-ups and actions found
#                                                 by name as they are, in the allow-list format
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
#
# The same run checks two seams: no file calls a global `X::current()` look-up, declares a new
# `static ... current()` accessor, reaches the application object through `Korvalin::instance()`
# or looks up one of the window's actions by its object name (a "actionName" literal or
# findChild<QAction*>) more often than tools/seams-allowlist.txt lets it. Services are handed in
# through constructors instead (the application object is made once, by the real main, and
# handed on from there), and actions are reached through the window form's typed members. The allow-list only shrinks: a count that dropped below its entry
# is reported so the entry is lowered.
#
# It also refuses a call of `impl()` outside src/renderer (in src/, platform/, tools/ and tests/):
# the renderer's core stays behind the KVRenderer widget, which offers what other code needs;
# tests reach the core through tests/support/rendererprobe.h.
#
# And it refuses QtTest's checking macros (QVERIFY, QCOMPARE, QTRY_..., QFAIL) in a GoogleTest
# file of tests/: outside a QtTest run a failing one only returns from the function, so the test
# passes. GoogleTest files wait with QTest::qWaitFor inside a GoogleTest assertion.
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

# Prints "<kind> <file>" for each seam use in the C++ sources below <root>/src and <root>/tools:
# "call" for a `Name::current()` look-up (Qt's own QDir::current() and the like aside),
# "accessor" for a declared `static ... current()`, "instance" for a look-up of the application
# object (its definition aside), "action" for an action found by its name.
# The window form, which names every action once to build it, and lines that give an action its
# name are exempt from "action".
seam_uses() {
    local root="$1" dir
    for dir in src tools; do
        [ -d "$root/$dir" ] || continue
        find "$root/$dir" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' \) \
            -print0 | sort -z | xargs -0 -r awk -v root="$root/" '
            {
                file = substr(FILENAME, length(root) + 1)
                line = $0
                # Comments may name actions and accessors.
                sub(/\/\/.*$/, "", line)
                rest = line
                while (match(rest, /[A-Za-z_][A-Za-z0-9_]*[ \t]*::[ \t]*current[ \t]*\([ \t]*\)/)) {
                    name = substr(rest, RSTART, RLENGTH)
                    if (name !~ /^Q[A-Z]/)
                        print "call " file
                    rest = substr(rest, RSTART + RLENGTH)
                }
                if (line ~ /(^|[^A-Za-z0-9_])static[ \t].*[^A-Za-z0-9_:]current[ \t]*\([ \t]*\)/)
                    print "accessor " file
                if (line !~ /^Korvalin[ \t]*\*[ \t]*Korvalin[ \t]*::[ \t]*instance/) {
                    rest = line
                    while (match(rest, /(^|[^A-Za-z0-9_])Korvalin[ \t]*::[ \t]*instance[ \t]*\([ \t]*\)/)) {
                        print "instance " file
                        rest = substr(rest, RSTART + RLENGTH)
                    }
                }
                # Naming an action is not looking it up.
                if (file ~ /korvalinwindowform\.cpp$/ || line ~ /setObjectName/)
                    next
                rest = line
                while (match(rest, /findChild[ \t]*<[ \t]*QAction[ \t]*\*|"action[A-Z][A-Za-z0-9_]*"/)) {
                    print "action " file
                    rest = substr(rest, RSTART + RLENGTH)
                }
            }'
    done
}

# Compares the seam uses below <root> with <allow-list> ("<kind> <file> <count>" lines, "#"
# comments). Prints one line per file over its allowance, and (as a note) per entry above the
# real count; returns 1 when any file is over.
check_seams() {
    local root="$1" allow="$2"
    seam_uses "$root" | sort | uniq -c | awk -v allowfile="$allow" '
        BEGIN {
            while ((getline entry < allowfile) > 0) {
                if (entry ~ /^[ \t]*(#|$)/)
                    continue
                split(entry, f, /[ \t]+/)
                allowed[f[1] " " f[2]] = f[3] + 0
            }
        }
        {
            key = $2 " " $3
            used[key] = $1
            if ($1 > allowed[key]) {
                what = $2 == "call" ? "global current() look-ups" : \
                       $2 == "accessor" ? "current() accessors" : \
                       $2 == "instance" ? "look-ups of the application object" : "actions found by name"
                printf "%s: %d %s, %d allowed: hand the service in, or use the form'"'"'s typed action\n", \
                    $3, $1, what, allowed[key]
                bad = 1
            }
        }
        END {
            for (key in allowed)
                if (used[key] + 0 < allowed[key])
                    printf "note: %s uses fewer than its allowance of %d; lower it in the allow-list\n", \
                        key, allowed[key]
            exit bad
        }'
}

# Prints one line per call of impl() below <root> outside src/renderer; returns 1 when there is
# any.
check_core_reach() {
    local root="$1" dir
    for dir in src platform tools tests; do
        [ -d "$root/$dir" ] || continue
        find "$root/$dir" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' \) \
            -not -path "$root/src/renderer/*" -print0 | sort -z | xargs -0 -r awk -v root="$root/" '
            {
                line = $0
                sub(/\/\/.*$/, "", line)
                if (line ~ /(->|\.)[ \t]*impl[ \t]*\([ \t]*\)/) {
                    printf "%s:%d: impl(): reach the renderer through KVRenderer'"'"'s own calls\n", \
                        substr(FILENAME, length(root) + 1), FNR
                    bad = 1
                }
            }
            END { exit bad }' || return 1
    done
}

# Prints one line per QtTest checking macro in a GoogleTest file below <root>/tests; returns 1
# when there is any.
check_test_macros() {
    local root="$1"
    [ -d "$root/tests" ] || return 0
    find "$root/tests" -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z |
        xargs -0 -r awk -v root="$root/" '
        function report(   i) {
            if (gtest)
                for (i = 1; i <= n; ++i) {
                    printf "%s:%d: a QtTest macro in a GoogleTest file only returns when it fails\n", \
                        substr(file, length(root) + 1), uses[i]
                    bad = 1
                }
            gtest = 0
            n = 0
        }
        FNR == 1 { report(); file = FILENAME }
        {
            line = $0
            sub(/\/\/.*$/, "", line)
            if (line ~ /^[ \t]*(TEST|TEST_F|TEST_P)\(/)
                gtest = 1
            if (line ~ /(^|[^A-Za-z_])(QVERIFY|QCOMPARE|QTRY_[A-Z_]+|QFAIL)[ \t]*\(/)
                uses[++n] = FNR
        }
        END { report(); exit bad }'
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
    # Each kind of seam use, planted in a file with no allowance, is caught; allowed uses pass.
    mkdir -p "$scratch/seams/src/features" "$scratch/seams/src/featurekit"
    printf '// FeatureHost::current() in a comment is fine\nvoid f() { DocumentHost::current(); QDir::current(); }\n' \
        >"$scratch/seams/src/features/call.cpp"
    printf 'class Host {\n    static Host* current();\n};\n' >"$scratch/seams/src/features/accessor.h"
    printf 'Korvalin* Korvalin::instance() { return nullptr; }\nvoid k() { Korvalin::instance()->quit(); }\n' \
        >"$scratch/seams/src/features/instance.cpp"
    printf 'void g() { w->findChild<QAction*>(QStringLiteral("x")); }\nvoid h() { action("actionSoundPlay"); }\n' \
        >"$scratch/seams/src/features/action.cpp"
    printf 'const char* n = "actionSoundPlay";\n' >"$scratch/seams/src/featurekit/korvalinwindowform.cpp"
    printf 'call src/features/call.cpp 0\n' >"$scratch/seams/allow.txt"
    report="$(check_seams "$scratch/seams" "$scratch/seams/allow.txt" || true)"
    for expected in "src/features/call.cpp: 1 global" "src/features/accessor.h: 1 current() accessors" \
        "src/features/action.cpp: 2 actions" "src/features/instance.cpp: 1 look-ups"; do
        if ! grep -qF "$expected" <<<"$report"; then
            echo "self-test: seam use not caught: $expected"
            failed=1
        fi
    done
    if grep -q korvalinwindowform <<<"$report"; then
        echo "self-test: the window form was refused for naming its actions"
        failed=1
    fi
    printf 'call src/features/call.cpp 1\naccessor src/features/accessor.h 1\naction src/features/action.cpp 2\ninstance src/features/instance.cpp 1\n' \
        >"$scratch/seams/allow.txt"
    if ! check_seams "$scratch/seams" "$scratch/seams/allow.txt" >/dev/null; then
        echo "self-test: allowed seam uses were refused"
        failed=1
    fi
    # A call of the renderer's core outside the renderer is caught; inside it, and in a comment,
    # it passes.
    mkdir -p "$scratch/core/src/renderer" "$scratch/core/tests/document"
    printf 'void f() { m_impl->impl(); }\n' >"$scratch/core/src/renderer/inside.cpp"
    printf '// renderer.impl() in a comment\nvoid g() { view->renderer()-> impl ()->processEvents(); }\n' \
        >"$scratch/core/tests/document/outside.cpp"
    report="$(check_core_reach "$scratch/core" || true)"
    if ! grep -q "^tests/document/outside.cpp:2: " <<<"$report"; then
        echo "self-test: a call of impl() outside the renderer was not caught"
        failed=1
    fi
    if grep -qE "inside.cpp|outside.cpp:1:" <<<"$report"; then
        echo "self-test: impl() inside the renderer or in a comment was refused"
        failed=1
    fi
    # A QtTest macro in a GoogleTest file is caught; in a QtTest file, and in a comment, it passes.
    mkdir -p "$scratch/macros/tests/online"
    printf 'TEST(A, B)\n{\n    // QVERIFY(x) in a comment\n    QTRY_VERIFY_WITH_TIMEOUT(x, 10);\n}\n' \
        >"$scratch/macros/tests/online/gtest.cpp"
    printf 'void Test::check()\n{\n    QVERIFY(x);\n}\n' >"$scratch/macros/tests/online/qtest.cpp"
    report="$(check_test_macros "$scratch/macros" || true)"
    if ! grep -q "^tests/online/gtest.cpp:4: " <<<"$report"; then
        echo "self-test: a QtTest macro in a GoogleTest file was not caught"
        failed=1
    fi
    if grep -qE "qtest.cpp|gtest.cpp:3:" <<<"$report"; then
        echo "self-test: a QtTest macro in a QtTest file or in a comment was refused"
        failed=1
    fi
    [ $failed -eq 0 ] && echo "self-test: every planted include and seam use was caught"
    return $failed
}

if [ "${1:-}" = "--self-test" ]; then
    self_test
    exit
fi
if [ "${1:-}" = "--seam-uses" ]; then
    # The seam uses as they are now, in the allow-list's format.
    seam_uses "$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)" | sort | uniq -c |
        awk '{ print $2, $3, $1 }'
    exit
fi
root="$(cd "${1:-$(dirname "${BASH_SOURCE[0]}")/..}" && pwd)"
status=0
if check_tree "$root"; then
    echo "layering: no upward include"
else
    echo "layering: the includes above go up a layer; report up through signals or a host interface"
    status=1
fi
if ! check_core_reach "$root"; then
    echo "renderer: the calls above reach into the renderer's core from outside it"
    status=1
fi
if ! check_test_macros "$root"; then
    echo "tests: wait with QTest::qWaitFor inside a GoogleTest assertion instead"
    status=1
fi
if check_seams "$root" "$root/tools/seams-allowlist.txt"; then
    echo "seams: no global look-up or action name beyond the allow-list"
else
    status=1
fi
exit $status
