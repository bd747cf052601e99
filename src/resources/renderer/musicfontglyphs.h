#pragma once

#include <QString>

class QSvgRenderer;

// The glyph ids of the music font and the element names they are drawn from.
// Ids run from 0 to 192. A plain id draws its element at the normal size, a grace id draws
// the element of another id scaled by the grace-note factor, and a mirrored id is the
// upside-down copy of its base id.
class MusicFontGlyphs
{
public:
    enum class Kind
    {
        Plain,
        Grace,
        Mirrored
    };

    static constexpr int count = 193;

    // False for ids outside 0..192.
    static bool isValid(int id);
    static Kind kind(int id);
    // The element name of a plain or grace id; empty for a mirrored or invalid id.
    static QString elementName(int id);
    // The id a mirrored id flips; the id itself for the other kinds, -1 when invalid.
    static int baseId(int id);

    // The id under which a document stores an element: ids cannot start with a digit, so
    // "8va" is written "_x38_va". Other names are returned unchanged.
    static QString escapedElementId(const QString& name);

    // Finds the element of a document for a name: the name itself, its escaped form, then the
    // name with "_1_" up to "_9_" appended; the name unchanged when none exists.
    static QString resolveElement(const QSvgRenderer& document, const QString& name);
};
