#pragma once

#include <QByteArray>

namespace testsupport {

// A partwise MusicXML file of guitars with tablature: eight eighths (two of them chords) per
// bar, some bars with a bend or a hammer-on. noteCount receives the number of notes written.
QByteArray generatedScore(int bars, int tracks, int* noteCount);

// A partwise MusicXML file of one guitar with tablature, four quarter notes a bar. A bar weighs
// 14 in the readers' layout budget (a stringed staff's bar and beats count twice), so 10,000
// bars weigh the whole budget.
QByteArray quarterNoteGuitarScore(int bars);

} // namespace testsupport
