#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace kv {

// An instrument of the catalogue. The type bit set tells what reads its notes: 0x100 stringed,
// 0x200 pitched, 0x400 single unpitched, 0x800 drum kit. Tracks own a copy (clone()).
class Instrument
{
public:
    enum TypeBits : int
    {
        Stringed = 0x100,
        Pitched = 0x200,
        Unpitched = 0x400,
        DrumKitType = 0x800
    };

    Instrument(std::string id, std::string name, std::string category, int type);
    virtual ~Instrument();
    virtual std::unique_ptr<Instrument> clone() const;

    const std::string& id() const { return m_id; }
    const std::string& name() const { return m_name; }
    // Stable grouping key: "guitar", "bass", "piano", "drums" ...
    const std::string& category() const { return m_category; }
    int type() const { return m_type; }
    bool isStringed() const { return (m_type & Stringed) != 0; }
    bool isPitched() const { return (m_type & Pitched) != 0; }
    bool isNonPitched() const { return (m_type & (Unpitched | DrumKitType)) != 0; }

    // Lines of the standard-notation staff (5, or 1..5 for percussion).
    int lineCount() const { return m_lineCount; }
    void setLineCount(int lines);
    // Clef of new bars (see Bar::Clef).
    int defaultClef() const { return m_defaultClef; }
    void setDefaultClef(int clef) { m_defaultClef = clef; }
    // Written pitch minus sounding pitch in semitones (a guitar sounds an octave lower: 12).
    int notationTransposition() const { return m_transposition; }
    void setNotationTransposition(int semitones) { m_transposition = semitones; }
    // Colour 0xRRGGBB of the catalogue.
    std::uint32_t color() const { return m_color; }
    void setColor(std::uint32_t rgb) { m_color = rgb & 0xffffff; }
    // General-MIDI program of the default sound (0..127).
    int midiProgram() const { return m_midiProgram; }
    void setMidiProgram(int program);
    // File name of the instrument's small picture in the tracks panel's skin folder
    // ("instrument_electric_guitar.png"); "instrument_default.png" for an unknown category.
    std::string smallIcon() const;

protected:
    Instrument(const Instrument&) = default;

private:
    std::string m_id;
    std::string m_name;
    std::string m_category;
    int m_type;
    int m_lineCount = 5;
    int m_defaultClef = 1;
    int m_transposition = 0;
    std::uint32_t m_color = 0x808080;
    int m_midiProgram = 0;
};

} // namespace kv
