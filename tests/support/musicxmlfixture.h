#pragma once

#include "kv/score.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// A one-part score read from MusicXML: the given measures (their notes and directions) in `time`,
// with `divisions` to the quarter; `attributes` (a clef, a key) go into the first measure's.
std::unique_ptr<kv::Score> onePartMusicXml(const std::vector<std::string>& measures,
                                           const std::string& attributes = {}, int divisions = 2,
                                           const std::pair<int, int>& time = {4, 4});

// A MusicXML file that opens with a warning of three texts: of its six notes one finds no free
// voice (five voices at once) and one repeats its chord's pitch, and its part name is cut.
std::string musicXmlWithLosses();

} // namespace testsupport
