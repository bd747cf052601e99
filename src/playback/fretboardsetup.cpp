/*
 * Works out which name and fret a note's marker gets once capo, partial capo and a banjo's short
 * drone are counted in. The constructor limits its input, and pitches are read through
 * openPitch(). name() raises the fret onto the capo, then lets droneNoteName() settle string 0.
 */
#include "playback/fretboardsetup.h"

#include <algorithm>

FretboardSetup::FretboardSetup(const kv::GuitarTuning& tuning, int capoFret, int partialCapoFret,
                               unsigned partialCapoStrings, bool shortDroneString)
    : m_stringCount(std::min(tuning.stringCount(), int(kv::GuitarTuning::MaxStrings))),
      m_capoFret(std::max(capoFret, 0)), m_partialCapoFret(std::max(partialCapoFret, 0)),
      m_partialCapoStrings(quint8(partialCapoStrings & 0xff)),
      m_shortDroneString(shortDroneString && m_stringCount > 0)
{
    for (int s = 0; s < m_stringCount; ++s)
        m_pitches[std::size_t(s)] = tuning.tuning(s);
}

FretboardSetup FretboardSetup::withoutCapo() const
{
    FretboardSetup setup = *this;
    setup.m_capoFret = 0;
    setup.m_partialCapoFret = 0;
    setup.m_partialCapoStrings = 0;
    return setup;
}

int FretboardSetup::openPitch(int string) const
{
    return string >= 0 && string < m_stringCount ? m_pitches[std::size_t(string)] : -1;
}

QString FretboardSetup::pitchClassName(int pitch)
{
    // Shared strings: a copy on the engine's thread only counts a reference.
    static const std::array<QString, 12> names = {
        QStringLiteral("C"),  QStringLiteral("C#"), QStringLiteral("D"),  QStringLiteral("D#"),
        QStringLiteral("E"),  QStringLiteral("F"),  QStringLiteral("F#"), QStringLiteral("G"),
        QStringLiteral("G#"), QStringLiteral("A"),  QStringLiteral("A#"), QStringLiteral("B")};
    return pitch < 0 ? QString() : names[std::size_t(pitch % 12)];
}

FretboardSetup::NamedFret FretboardSetup::name(int string, int fret) const
{
    const int open = openPitch(string);
    if (open < 0 || fret < 0)
        return {QString(), fret};
    // The mask has eight bits, so higher strings are not held by the partial capo; the bound also
    // keeps the shift defined.
    const bool underPartialCapo = string < 8 && (m_partialCapoStrings & (1u << string)) != 0;
    // The partial capo is counted from the capo: with the capo at 2 and the partial capo at 3, a
    // held string starts at fret 5.
    const int lowest = m_capoFret + (underPartialCapo ? m_partialCapoFret : 0);
    const int placed = std::max(fret, lowest);
    return droneNoteName(pitchClassName(open + placed), string, placed);
}

FretboardSetup::NamedFret FretboardSetup::droneNoteName(const QString& name, int string,
                                                        int fret) const
{
    if (!m_shortDroneString || string != 0)
        return {name, fret};
    // With an open drone of 67, fret 7 gives 67 + 7 - 5 = 69, an A; fret 3 becomes 5 and gives 67,
    // the open G.
    const int placed = std::max(fret, DroneNutFret);
    return {pitchClassName(openPitch(0) + placed - DroneNutFret), placed};
}
