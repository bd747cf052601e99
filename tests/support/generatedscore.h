#pragma once

#include <QByteArray>

namespace testsupport {

// A partwise MusicXML file of guitars with tablature: eight eighths (two of them chords) per
// bar, some bars with a bend or a hammer-on. noteCount receives the number of notes written.
QByteArray generatedScore(int bars, int tracks, int* noteCount);

} // namespace testsupport
