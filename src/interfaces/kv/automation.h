#pragma once

#include <string>

namespace kv {

// A value that changes at a point of the score: tempo, volume, pan ... Its place is a bar index
// and a position inside the bar as a fraction of the bar (0 <= position < 1).
class Automation
{
public:
    enum Type : int
    {
        MasterVolume = 256,
        MasterPan = 257,
        TrackPan = 267,
        TrackVolume = 268,
        Tempo = 512,
    };
    // Tempo units: 0 unknown, 1 eighth, 2 quarter, 3 dotted quarter, 4 half, 5 dotted half.
    enum TempoUnit : int
    {
        UnknownUnit,
        EighthUnit,
        QuarterUnit,
        DottedQuarterUnit,
        HalfUnit,
        DottedHalfUnit
    };

    Automation(int type, int bar, double position, double value);
    virtual ~Automation();

    int type() const { return m_type; }
    int index() const { return m_bar; }
    double position() const { return m_position; }
    double value() const { return m_value; }
    const std::string& text() const { return m_text; }
    bool isLinear() const { return m_linear; }
    bool isVisible() const { return m_visible; }
    // Tempo automations only: the beat unit of the value (TempoUnit).
    int unit() const { return m_unit; }
    // Length of the tempo unit in quarter notes (0 for an unknown unit).
    static double unitFactor(int unit);

    void setValue(double v) { m_value = v; }
    void setText(std::string t) { m_text = std::move(t); }
    void setLinear(bool l) { m_linear = l; }
    void setVisible(bool v) { m_visible = v; }
    void setUnit(int u) { m_unit = (u >= UnknownUnit && u <= DottedHalfUnit) ? u : UnknownUnit; }
    // Used by the container when bars are inserted or removed.
    void setIndex(int bar) { m_bar = bar; }

private:
    int m_type;
    int m_bar;
    double m_position;
    double m_value;
    std::string m_text;
    bool m_linear = false;
    bool m_visible = true;
    int m_unit = QuarterUnit;
};

} // namespace kv
