#pragma once

#include "kv/keysignature.h"
#include "kv/notename.h"

#include <string>

namespace kv {

class Bar;
class Note;

// Pitch spelling and staff placement. Staff lines count half staff spaces downwards from the
// top line of a five-line staff (0 top line, 1 first space, 8 bottom line; negative above).
// Ottava values follow Bar::ottavia: -2 15ma, -1 8va, 0 none, 1 8vb, 2 15mb; a note under 8va
// is written an octave below its sounding pitch.
class Music
{
public:
    // Line of a pitch spelled with its letter (sharps: C# sits on the line of C).
    static int staffLineFromPitch(int pitch, int clef, int ottavia = 0);
    // Line of a spelled note: its letter and octave (Db4 sits on the line of D4).
    static int staffLineFromNoteName(const NoteName& name, int clef);
    // Pitch of the natural note on a line; staffLineFromPitch(pitchFromStaffLine(l)) == l.
    static int pitchFromStaffLine(int line, int clef, int ottavia = 0);
    // The key in which a bar is written: the master bar's key, transposed by the track's
    // notation transposition unless the score shows concert tone. C major without a bar.
    static KeySignature keySignatureForBar(const Bar* bar);
    // Spells a pitch with sharps or flats; the accidental is also written to *accidental.
    static NoteName noteNameFromPitch(int pitch, bool sharps, int* accidental = nullptr);
    // "C", "C#", "Db", "Bbb", "Fx"... (ASCII, no octave).
    static std::string noteNameToString(const NoteName& name);
    // Sounding MIDI pitch of a note, -1 without one.
    static int midi(const Note& note);
};

} // namespace kv
