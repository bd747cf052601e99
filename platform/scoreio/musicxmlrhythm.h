#pragma once

#include "events/rational.h"
#include "kv/rhythmvalue.h"

#include <optional>
#include <string>
#include <vector>

namespace kv::musicxml {

// Length in quarter notes of a note-type name ("breve" 8 ... "1024th" 1/256), 0 when unknown.
utils::rational typeLength(const std::string& type);

// Dots a value derived from a length may take: what a score writes on a single value.
inline constexpr int DerivedMaxDots = 4;

// The longest plain or dotted value that fits in length (a 256th when nothing fits).
RhythmValue largestFitting(const utils::rational& length);

// The plain or dotted value nearest to length, when it is at most tolerance away.
std::optional<RhythmValue> nearestValue(const utils::rational& length,
                                        const utils::rational& tolerance);

// A written value of exactly length: the written one when it has that length, else the written
// note value with its tuplet ratio adjusted, a plain or dotted value, or a value in a tuplet.
// Nothing when no single value has that length.
std::optional<RhythmValue> exactRhythm(const utils::rational& length,
                                       const std::optional<RhythmValue>& written = {});

// Rest values whose lengths add up to gap exactly (tuplet rests where the gap needs them),
// longest first; empty when the gap is not positive or cannot be written so.
std::vector<RhythmValue> restsFilling(const utils::rational& gap);

} // namespace kv::musicxml
