#include "scoreio/musicxmlrhythm.h"

namespace kv::musicxml {

namespace {

constexpr int MaxRests = 128;

// Length of the longest value (a whole with four dots) and of the shortest (a 256th).
const utils::rational longestValue(31, 4);
const utils::rational shortestValue(1, 64);

bool isDyadic(const utils::rational& r)
{
    const int d = r.denominator();
    return (d & (d - 1)) == 0;
}

// The tuplet n:m that scales nominal to length, when it is a valid ratio.
std::optional<RhythmValue> withRatio(RhythmValue r, const utils::rational& length)
{
    const utils::rational ratio = length / r.getNominalLength(); // m / n
    r.clearTuplets();
    if (ratio == 1)
        return r;
    if (!RhythmValue::isValidTuplet(ratio.denominator(), ratio.numerator()))
        return std::nullopt;
    r.setPrimaryTuplet(ratio.denominator(), ratio.numerator());
    return r;
}

// Dyadic lengths (a denominator that is a power of two) as plain or dotted values.
bool appendDyadic(utils::rational rest, std::vector<RhythmValue>& out)
{
    while (rest > 0) {
        if (int(out.size()) >= MaxRests)
            return false;
        RhythmValue r = largestFitting(rest);
        if (r.getLength() > rest) {
            // Shorter than a 256th: a 256th in the time of less.
            const std::optional<RhythmValue> tiny = withRatio(r, rest);
            if (!tiny)
                return false;
            r = *tiny;
        }
        out.push_back(r);
        rest -= r.getLength();
    }
    return true;
}

} // namespace

utils::rational typeLength(const std::string& type)
{
    static const char* names[] = {"maxima", "long", "breve", "whole", "half",  "quarter", "eighth",
                                  "16th",   "32nd", "64th",  "128th", "256th", "512th",   "1024th"};
    for (int i = 0; i < int(std::size(names)); ++i) {
        if (type == names[i])
            return i <= 5 ? utils::rational(32 >> i) : utils::rational(1, 1 << (i - 5));
    }
    return 0;
}

RhythmValue largestFitting(const utils::rational& length)
{
    for (int value = RhythmValue::Whole; value <= RhythmValue::TwoHundredFiftySixth; ++value) {
        for (int dots = DerivedMaxDots; dots >= 0; --dots) {
            const RhythmValue r(value, dots);
            if (r.getLength() <= length)
                return r;
        }
    }
    return RhythmValue(RhythmValue::TwoHundredFiftySixth);
}

std::optional<RhythmValue> nearestValue(const utils::rational& length,
                                        const utils::rational& tolerance)
{
    std::optional<RhythmValue> nearest;
    utils::rational best = tolerance;
    for (int value = RhythmValue::Whole; value <= RhythmValue::TwoHundredFiftySixth; ++value) {
        for (int dots = 0; dots <= DerivedMaxDots; ++dots) {
            const RhythmValue r(value, dots);
            const utils::rational away =
                r.getLength() > length ? r.getLength() - length : length - r.getLength();
            if (away < best || (!nearest && away == best)) {
                best = away;
                nearest = r;
            }
        }
    }
    return nearest;
}

std::optional<RhythmValue> exactRhythm(const utils::rational& length,
                                       const std::optional<RhythmValue>& written)
{
    if (length <= 0)
        return std::nullopt;
    if (written && written->getLength() == length)
        return written;
    if (isDyadic(length) && length <= longestValue && length >= shortestValue) {
        const RhythmValue plain = largestFitting(length);
        if (plain.getLength() == length)
            return plain;
    }
    // The written value in another tuplet, as long as it stays a usual one (between 1:2 and 2:1).
    // Dyadic lengths no plain value has (five quarters) are no tuplets.
    const bool dyadic = isDyadic(length);
    if (written && (!dyadic || written->hasPrimaryTuplet())) {
        const utils::rational ratio = length / written->getNominalLength();
        if (ratio > utils::rational(1, 2) && ratio < 2) {
            int n = ratio.denominator();
            int m = ratio.numerator();
            if (written->hasPrimaryTuplet()) {
                // Keep the written count of notes (15:4 becomes 15:8, not 15:8 reduced).
                const int actual = written->getPrimaryTupletRatio() & 0xff;
                if (actual % n == 0) {
                    m *= actual / n;
                    n = actual;
                }
            }
            RhythmValue r = *written;
            r.clearTuplets();
            if (r.setPrimaryTuplet(n, m))
                return r;
        }
    }
    if (length > longestValue)
        return withRatio(RhythmValue(RhythmValue::Whole), length);
    if (length < shortestValue)
        return withRatio(RhythmValue(RhythmValue::TwoHundredFiftySixth), length);
    if (dyadic)
        return std::nullopt;
    // n notes of a plain or dotted value in the time of m, m/n between 1/2 and 1.
    for (int value = RhythmValue::Whole; value <= RhythmValue::TwoHundredFiftySixth; ++value) {
        for (int dots = 0; dots <= 1; ++dots) {
            const RhythmValue r(value, dots);
            const utils::rational ratio = length / r.getNominalLength();
            if (ratio > utils::rational(1, 2) && ratio < 1)
                return withRatio(r, length);
        }
    }
    return std::nullopt;
}

std::vector<RhythmValue> restsFilling(const utils::rational& gap)
{
    std::vector<RhythmValue> out;
    if (gap <= 0)
        return out;
    int odd = gap.denominator();
    while (odd % 2 == 0)
        odd /= 2;
    if (odd == 1)
        return appendDyadic(gap, out) ? out : std::vector<RhythmValue>();
    // k:m tuplet rests, m the largest power of two below k: their written lengths are dyadic.
    if (odd > 255 || gap.numerator() > (1 << 22))
        return out;
    int normal = 1;
    while (normal * 2 < odd)
        normal *= 2;
    if (!appendDyadic(gap * utils::rational(odd, normal), out))
        return {};
    for (RhythmValue& r : out) {
        const std::uint16_t inner = r.getPrimaryTupletRatio();
        if (inner != 0) {
            // A rest already shortened below a 256th carries the product of both ratios.
            const utils::rational total =
                utils::rational(normal * (inner >> 8), odd * (inner & 0xff));
            r.clearTuplets();
            if (!r.setPrimaryTuplet(total.denominator(), total.numerator()))
                return {};
        } else {
            r.setPrimaryTuplet(odd, normal);
        }
    }
    return out;
}

} // namespace kv::musicxml
