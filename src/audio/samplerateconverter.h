#pragma once

// Resamples one channel in blocks of 64 output samples. The converter keeps the last four input
// samples and the fractional read position across blocks, so consecutive blocks join without a
// seam. Used on the audio thread only (reset and setShift while the stream is stopped, or from
// the same thread).
class SampleRateConverter
{
public:
    static constexpr int BlockFrames = 64;
    static constexpr int HistorySize = 4;

    enum class Interpolator
    {
        Cubic,       // ratio < 1 (upsampling): Catmull-Rom
        Linear,      // 1 <= ratio <= 1.25
        Smoothed,    // 1.25 < ratio < 2: three-tap smoothing mixed linearly
        WideSmoothed // ratio >= 2: wider three-tap smoothing
    };
    static Interpolator interpolatorFor(float ratio);

    // Ratio = 2^(semitones / 12) input samples per output sample; a shift of exactly 0 also
    // rewinds the read position to 0.
    void setShift(float semitones);
    float ratio() const { return m_ratio; }
    // Read position between blocks, 0 <= position < 1.
    float position() const { return m_position; }
    // Clears the position and the history; the ratio is kept.
    void reset();

    // Input samples the next block consumes: the integer part of 64 x ratio + position.
    int blockInput() const;
    // Writes BlockFrames samples to output. work holds HistorySize free places followed by
    // blockInput() new input samples; the history is written into the free places first.
    void processBlock(float* output, float* work);

private:
    float m_position = 0.0f;
    float m_ratio = 1.0f;
    float m_history[HistorySize] = {};
};
