#pragma once

#include <QByteArray>

#include <vector>

// Ogg Vorbis files made in code for the preview tests.
namespace oggfixtures {

// A tone of `seconds` length: frequency hz on the first channel, 1.5 x hz on the second.
// `serial` numbers the logical stream (chained files need a new one for each link).
QByteArray encodeTone(int channels, long rate, double seconds, double hz, int serial = 1234);

// Stereo frames of a whole file decoded in one go (a mono stream on both channels), at the
// file's own rate.
struct Decoded
{
    std::vector<float> left, right;
    long rate = 0;
    int channels = 0;
};
Decoded decodeAll(const QByteArray& file);

} // namespace oggfixtures
