#!/usr/bin/env bash
# Brings the translation catalogues (src/app/translations/*.ts) in line with the sources: texts
# new in the sources come in unfinished, texts gone from them are dropped. Translate the
# unfinished entries afterwards (Qt Linguist, or by hand in the .ts); the test
# app.translations lists every entry left untranslated, by context and text.
#
#   tools/update-translations.sh            updates the catalogues in place
#   tools/update-translations.sh OUTDIR     writes updated copies into OUTDIR, the tree unchanged
#
# The build target update_translations runs it. LUPDATE names the lupdate program to use.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
catalogues="$root/src/app/translations"

lupdate="${LUPDATE:-}"
if [[ -z $lupdate ]]; then
    for candidate in /usr/lib/qt6/bin/lupdate lupdate-qt6 lupdate6 lupdate; do
        if command -v "$candidate" >/dev/null; then
            lupdate="$candidate"
            break
        fi
    done
fi
[[ -n $lupdate ]] || { echo "update-translations: lupdate not found (set LUPDATE)" >&2; exit 1; }

out="${1:-$catalogues}"
if [[ $out != "$catalogues" ]]; then
    mkdir -p "$out"
    out="$(cd "$out" && pwd)"
    cp "$catalogues"/*.ts "$out"/
fi

cd "$root"
for ts in "$out"/*.ts; do
    # No line numbers: a catalogue changes only when a text does, and branches merge cleanly.
    options=(-locations none -no-obsolete -extensions cpp,h)
    # The source texts are English: the English catalogue holds plural forms only.
    [[ $(basename "$ts") == *_en_??.ts ]] && options+=(-pluralonly)
    # Our own folders only: with system headers lupdate wanders through Boost for minutes.
    "$lupdate" -silent "${options[@]}" -I src -I src/interfaces -I platform src -ts "$ts"
done
