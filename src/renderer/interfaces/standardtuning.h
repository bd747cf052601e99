#pragma once

// Whether a string of a stringed instrument has its standard pitch (MIDI note numbers; index 0
// is the lowest string): E-A-D-G-B-E on six strings, with a low B on seven and a low F# on
// eight, E-A-D-G on four and B-E-A-D-G on five strings. Other string counts are never standard.
bool isStandardTuning(unsigned stringCount, unsigned stringIndex, unsigned pitch);
