#pragma once

#include <QColor>
#include <QString>

// One marker of the instrument view: a key of the piano or a fret on a string of the fretboard.
struct KeyboardNote
{
    // Piano: white-key index (a black key takes the index of the white key to its left).
    // Fretboard: the fret.
    int position = 0;
    // Fretboard: the string, 0 being the row drawn lowest. Not read on the piano.
    int string = 0;
    // Fretboard: the note name written inside the marker.
    QString name;
    QColor color;
    // A current or sounding note, drawn filled; otherwise a hollow preview marker.
    bool filled = false;
};
