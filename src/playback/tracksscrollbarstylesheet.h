#pragma once

#include <QString>

// Style sheet of the tracks panel's scroll bars; the main window appends it to the document
// area's and the tracks panel's style sheets.
extern const QString tracksScrollBarStyleSheet;
