#pragma once

#include <QByteArray>

class QPicture;

// Turns a recorded vector picture black for printing: every pen keeps its width, style, caps
// and joins but becomes opaque black, and every brush becomes solid black. Works on the
// picture's stream: a 32-byte header (checksum at bytes 4 and 5, stream version at 6 and 7),
// then records of one command byte, one length byte (255: a 32-bit big-endian length follows)
// and the payload.
class KVPictureRecolour
{
public:
    static constexpr int HeaderSize = 32;
    static constexpr unsigned char SetPen = 46;
    static constexpr unsigned char SetBrush = 47;

    // Rewrites the picture's pens and brushes and its checksum; an empty picture is left alone.
    // Returns false when the picture's data is not a stream of that form (it is then unchanged).
    static bool recolourPicture(QPicture* picture);
    // Rewrites the records of body into out; streamVersion is the QDataStream version the
    // pens and brushes are encoded with. Returns false when a record runs past the end.
    static bool recolourRecords(const QByteArray& body, QByteArray* out, int streamVersion);
};
