#include "kv/harmonic.h"

#include <cmath>
#include <numeric>

namespace kv {

int Harmonic::overTone(float fret)
{
    // The node at k/n of the string from the nut sits at fret -12 log2(1 - k/n). Nodes of high
    // overtones lie close together: the lowest overtone with a node near the fret is the one
    // that sounds.
    for (int n = 2; n <= 16; ++n) {
        for (int k = 1; k < n; ++k) {
            if (std::gcd(k, n) != 1)
                continue;
            const double node = -12.0 * std::log2(1.0 - double(k) / n);
            if (std::abs(node - fret) <= 0.2)
                return n;
        }
    }
    return 0;
}

int Harmonic::pitchOffset(int overTone)
{
    if (overTone < 2)
        return 0;
    return int(std::lround(12.0 * std::log2(double(overTone))));
}

double Harmonic::fretToFloat(float fret)
{
    return std::round(double(fret) * 10.0) / 10.0;
}

} // namespace kv
