#pragma once

#include <QString>

#include <optional>

class DocumentView;

namespace kv {
class ScoreCursor;
}

// What the renderer knows of the edit cursor and the score does not: the line under it (the
// string in tablature, counted from the top; the staff line in notation, half spaces down from
// the top line; a drum-kit line) and whether the notation is written in the translated tuning.
struct CursorLineState
{
    int line = 0;
    bool translatedTuningImpactNotation = false;
};

// The pitch a staff line stands for in a bar. `sharpened` tells that the key made the line's
// letter an E or B sharp, `flattened` that the key lowered it onto an E or a B (Fb, Cb).
struct CursorLinePitch
{
    int pitch = 0;
    bool sharpened = false;
    bool flattened = false;
};

// The note cell's text for a view's edit cursor: the note under it, the drum element on its
// line or, on an empty position, the pitch its string or staff line stands for, spelled with
// the key, the track's transposition and the capo. "-" when nothing applies; empty for a
// percussion track without instrument and for a view without renderer. Reads only.
QString noteNameAtCursor(const DocumentView* view);
// The same for a cursor and what the renderer tells of it (null: no renderer).
QString noteNameAtCursor(const kv::ScoreCursor* cursor, const CursorLineState* renderer);

// The pitch of the staff line under the cursor; nothing without view, renderer or cursor bar.
std::optional<CursorLinePitch> pitchAtCursorLine(const DocumentView* view);
std::optional<CursorLinePitch> pitchAtCursorLine(const kv::ScoreCursor* cursor,
                                                 const CursorLineState& renderer);
