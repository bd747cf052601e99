#include "jinglesynth.h"

#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

double midiToHz(int note)
{
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

// Deterministic noise so the file is the same at every run.
class Noise
{
public:
    explicit Noise(uint32_t seed) : m_state(seed) {}
    double next()
    {
        m_state = m_state * 1664525u + 1013904223u;
        return static_cast<double>(m_state >> 8) / static_cast<double>(1u << 24) * 2.0 - 1.0;
    }

private:
    uint32_t m_state;
};

// One plucked string (Karplus-Strong with a gentle low-pass and a body-ish brightness).
void pluck(std::vector<double>& left, std::vector<double>& right, double start, int note,
           double gain, double pan, uint32_t seed)
{
    const int sr = JingleSynth::sampleRate;
    const double freq = midiToHz(note);
    const int period = std::max(2, static_cast<int>(std::lround(sr / freq)));
    std::vector<double> line(period);
    Noise noise(seed);
    // Pre-filtered noise burst: a softer, rounder attack than white noise.
    double prev = 0;
    double mean = 0;
    for (double& s : line) {
        const double n = noise.next();
        s = 0.5 * (n + prev);
        prev = n;
        mean += s;
    }
    mean /= period;
    for (double& s : line)
        s -= mean;
    const int first = static_cast<int>(start * sr);
    const double decay = 0.4985 + 0.0012 * std::min(1.0, 220.0 / freq);
    const double lg = gain * std::cos(pan * kPi / 2);
    const double rg = gain * std::sin(pan * kPi / 2);
    int index = 0;
    const int length = std::min<int>(static_cast<int>(left.size()) - first, sr * 5);
    for (int i = 0; i < length; ++i) {
        const int next = (index + 1) % period;
        const double out = line[index];
        line[index] = decay * (line[index] + line[next]);
        index = next;
        const double attack = std::min(1.0, i / 40.0);
        left[first + i] += out * lg * attack;
        right[first + i] += out * rg * attack;
    }
}

// A quiet sustained chord that swells in and fades out.
void pad(std::vector<double>& left, std::vector<double>& right, double start, double length,
         const std::vector<int>& notes, double gain)
{
    const int sr = JingleSynth::sampleRate;
    const int first = static_cast<int>(start * sr);
    const int count =
        std::min<int>(static_cast<int>(length * sr), static_cast<int>(left.size()) - first);
    for (int i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / sr;
        const double env = std::sin(kPi * std::min(1.0, t / length)) * std::min(1.0, t / 0.8);
        double l = 0;
        double r = 0;
        for (size_t k = 0; k < notes.size(); ++k) {
            const double f = midiToHz(notes[k]);
            const double detune = 1.0 + 0.0015 * (k % 2 ? 1 : -1);
            l += std::sin(2 * kPi * f * t) + 0.3 * std::sin(4 * kPi * f * t);
            r += std::sin(2 * kPi * f * detune * t) + 0.3 * std::sin(4 * kPi * f * detune * t);
        }
        left[first + i] += gain * env * l / notes.size();
        right[first + i] += gain * env * r / notes.size();
    }
}

// A ping-pong echo that widens the sound.
void echo(std::vector<double>& left, std::vector<double>& right)
{
    const int delay = static_cast<int>(0.27 * JingleSynth::sampleRate);
    for (size_t i = delay; i < left.size(); ++i) {
        const double l = left[i - delay];
        const double r = right[i - delay];
        left[i] += 0.28 * r;
        right[i] += 0.28 * l;
    }
}

// A gentle one-pole low-pass followed by a DC blocker.
void soften(std::vector<double>& channel)
{
    double lp = 0;
    double lastIn = 0;
    double lastOut = 0;
    for (double& s : channel) {
        lp += 0.55 * (s - lp);
        const double out = lp - lastIn + 0.995 * lastOut;
        lastIn = lp;
        lastOut = out;
        s = out;
    }
}

void putLe32(QByteArray& out, uint32_t v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

void putLe16(QByteArray& out, uint16_t v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

} // namespace

QByteArray JingleSynth::render()
{
    std::vector<double> left(frameCount, 0.0);
    std::vector<double> right(frameCount, 0.0);

    // Cmaj9 rising, a turn through Am9, then Fmaj7#11 resolving on a strummed C(add9).
    struct Pluck
    {
        double at;
        int note;
        double gain;
        double pan;
    };
    const Pluck phrase[] = {
        {0.00, 48, 0.9, 0.35}, {0.16, 55, 0.8, 0.45}, {0.32, 62, 0.75, 0.55},
        {0.48, 64, 0.75, 0.6}, {0.64, 71, 0.7, 0.7},  {0.80, 76, 0.6, 0.75},
        {1.28, 45, 0.9, 0.35}, {1.44, 52, 0.8, 0.45}, {1.60, 59, 0.75, 0.55},
        {1.76, 60, 0.75, 0.6}, {1.92, 67, 0.7, 0.7},  {2.08, 71, 0.6, 0.75},
        {2.56, 41, 0.9, 0.35}, {2.72, 53, 0.8, 0.45}, {2.88, 59, 0.75, 0.55},
        {3.04, 64, 0.75, 0.6}, {3.20, 69, 0.7, 0.7},  {3.36, 72, 0.65, 0.65},
    };
    uint32_t seed = 12345;
    for (const Pluck& p : phrase)
        pluck(left, right, p.at, p.note, p.gain, p.pan, seed += 7919);
    // Final strum, low to high, 18 ms between strings.
    const int strum[] = {36, 43, 48, 55, 62, 64, 67, 76};
    for (int i = 0; i < 8; ++i)
        pluck(left, right, 3.90 + i * 0.018, strum[i], 0.85, 0.3 + i * 0.06, seed += 104729);
    pad(left, right, 0.0, 2.6, {48, 55, 64, 71}, 0.10);
    pad(left, right, 2.2, 1.9, {41, 57, 64, 69}, 0.10);
    pad(left, right, 3.8, 2.85, {36, 48, 55, 62, 64}, 0.12);
    echo(left, right);
    soften(left);
    soften(right);

    // As loud as a score playing (whose RMS measures 0.02 to 0.05): an RMS of 0.026 over the
    // whole jingle, about 0.04 over its busy first seconds. Then fade the last half second.
    double energy = 0.0;
    for (int i = 0; i < frameCount; ++i)
        energy += left[i] * left[i] + right[i] * right[i];
    const double rms = std::sqrt(energy / (2.0 * frameCount));
    const double scale = TargetRms / std::max(rms, 1e-9);
    const int fade = sampleRate / 2;

    QByteArray out;
    const uint32_t dataBytes = frameCount * 4u;
    out.reserve(44 + dataBytes);
    out.append("RIFF", 4);
    putLe32(out, 36 + dataBytes);
    out.append("WAVE", 4);
    out.append("fmt ", 4);
    putLe32(out, 16);
    putLe16(out, 1); // PCM
    putLe16(out, 2);
    putLe32(out, sampleRate);
    putLe32(out, sampleRate * 4);
    putLe16(out, 4);
    putLe16(out, 16);
    out.append("data", 4);
    putLe32(out, dataBytes);
    for (int i = 0; i < frameCount; ++i) {
        double g = scale;
        if (i > frameCount - fade)
            g *= static_cast<double>(frameCount - i) / fade;
        for (double s : {left[i], right[i]}) {
            const long v = std::lround(std::clamp(s * g, -1.0, 1.0) * 32767.0);
            putLe16(out, static_cast<uint16_t>(static_cast<int16_t>(v)));
        }
    }
    return out;
}
