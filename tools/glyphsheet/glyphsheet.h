#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

// Draws every glyph id of one or more music font documents into one image: a column block
// per document, one cell per id with the glyph, its id and element name, its logical box
// (blue) and its anchors (left green, right red, top-left cyan, top-right magenta).
class GlyphSheet
{
public:
    explicit GlyphSheet(int spaceSize);

    // Limits the sheet to the ids first..last (both included).
    void setRange(int first, int last);

    // Adds a document; false (with the reason in error()) when it cannot be loaded.
    bool addFont(const QString& path);
    QImage render() const;
    QString error() const { return m_error; }

private:
    int m_spaceSize;
    int m_first = 0;
    int m_last = 192;
    QStringList m_fonts;
    QString m_error;
};
