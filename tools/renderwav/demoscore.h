#pragma once

#include "wyn/timeline.h"

// A short band piece built in code that shows the guitar techniques: bends, slides, hammer-ons,
// vibrato, palm mutes, harmonics, let ring, tremolo picking, plus bass and drums.
wyn::Timeline demoScore();
