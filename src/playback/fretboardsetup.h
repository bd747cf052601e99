#pragma once

#include "kv/guitartuning.h"

#include <QString>

#include <array>

// The strings, capo and partial capo of the fretboard the instrument panel shows, as plain
// values that the engine's thread can copy without allocating, and the naming of the notes
// placed on it.
//
// A five-string banjo keeps its short drone on string 0; the tuning holds the pitch of the open
// drone, whose nut stands at fret 5 of the neck. Drone frets are counted along the whole neck,
// as banjo tablature writes them: frets 1 to 4 do not exist on the drone and stand for its nut,
// fret 7 sounds two semitones above the open drone.
class FretboardSetup
{
public:
    // Fret of the neck where the short drone string starts.
    static constexpr int DroneNutFret = 5;

    // A note as the fretboard shows it: its name and the fret its marker stands on.
    struct NamedFret
    {
        QString name;
        int fret = 0;
        bool operator==(const NamedFret&) const = default;
    };

    FretboardSetup() = default;
    FretboardSetup(const kv::GuitarTuning& tuning, int capoFret, int partialCapoFret,
                   unsigned partialCapoStrings, bool shortDroneString);

    int stringCount() const { return m_stringCount; }
    int capoFret() const { return m_capoFret; }
    int partialCapoFret() const { return m_partialCapoFret; }
    quint8 partialCapoStrings() const { return m_partialCapoStrings; }
    bool hasShortDroneString() const { return m_shortDroneString; }
    // The same strings without capo and partial capo.
    FretboardSetup withoutCapo() const;
    // Open pitch of a string, -1 for an unknown string.
    int openPitch(int string) const;

    // Names a note given on a string at a fret counted from the nut: a fret under the capo (or
    // the partial capo holding the string) is raised onto it, a fret under the drone's nut onto
    // the nut; the name is the pitch class, with sharps, of what sounds there. Empty for an
    // unknown string.
    NamedFret name(int string, int fret) const;
    // The drone string's part of naming: on string 0 of an instrument with a short drone, a fret
    // below the drone's nut is raised onto it and the name becomes the open drone's; a fret
    // further up is named after the drone's pitch there. Everything else is left as given.
    NamedFret droneNoteName(const QString& name, int string, int fret) const;

    // "C", "C#" ... "B" for a MIDI pitch; empty for a negative one.
    static QString pitchClassName(int pitch);

private:
    std::array<int, kv::GuitarTuning::MaxStrings> m_pitches{};
    int m_stringCount = 0;
    int m_capoFret = 0;
    int m_partialCapoFret = 0;
    quint8 m_partialCapoStrings = 0;
    bool m_shortDroneString = false;
};
