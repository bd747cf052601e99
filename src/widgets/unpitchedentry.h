#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

// One column of the instrument view's list of unpitched sounds: one variation of one element
// of a drum kit, or one variation of a single percussion instrument.
struct UnpitchedEntry
{
    // The drum-kit element; 0 for a single instrument.
    int elementId = 0;
    QString elementName;
    // Half line spacings from the staff's top line, negative above the staff.
    int staffPosition = 0;
    int variationId = 0;
    QString variationName;
    // The note head's element in the music font; an empty name is shown as "quarter".
    QString glyphName;
    // Written above the column when the cursor stands on its line.
    int variationNumber = 0;

    // The column's box, set by the view's layout.
    QRectF rect;
    // The colour of the note that lit the entry.
    QColor color;
    bool active = false;
    // Milliseconds since the entry was lit; -1 when not counting.
    int ageMs = -1;

    // Display order: entries named with "Cowbell" after all others; among the others the higher
    // staff position first, then the lower variation number; among cowbells the lower staff
    // position first. A strict weak order for sorting.
    static bool lessThan(const UnpitchedEntry& a, const UnpitchedEntry& b);
    // The text written under the column: "element (variation)".
    QString label() const;
};
