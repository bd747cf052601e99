#pragma once

namespace devirozo {

// Second-order IIR section (direct form I) with the usual audio-EQ coefficient recipes, at 44.1
// kHz.
class Biquad
{
public:
    void setPeaking(float hz, float q, float gainDb);
    void setLowShelf(float hz, float gainDb);
    void setHighShelf(float hz, float gainDb);
    void setLowPass(float hz, float q);
    void setHighPass(float hz, float q);
    void reset();
    // True when the section leaves the signal unchanged (a 0 dB peak or shelf).
    bool isIdentity() const { return m_identity; }
    void process(float* samples, int frames);

private:
    void set(double b0, double b1, double b2, double a0, double a1, double a2);

    float m_b0 = 1, m_b1 = 0, m_b2 = 0, m_a1 = 0, m_a2 = 0;
    float m_x1 = 0, m_x2 = 0, m_y1 = 0, m_y2 = 0;
    bool m_identity = true;
};

} // namespace devirozo
