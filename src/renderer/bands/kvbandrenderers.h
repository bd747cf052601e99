#pragma once

#include <map>

class KVBandRenderer;

// The band renderers of the process, one object per band kind (no two kinds share one, so one
// kind's run state never mixes with another's). Filled by registerBandRenderers before the
// application object exists and kept until the process ends. 78 entries: kinds 57 to 61 map to
// null.
const std::map<int, KVBandRenderer*>& bandRenderers();
// The renderer of a kind; null for 57 to 61 and outside 0 to 77.
KVBandRenderer* bandRenderer(int kind);
// Creates the renderers that do not exist yet and fills the map; a second run changes nothing.
bool registerBandRenderers();
// The first kind whose entry is this renderer, -1 when none is.
int registeredKindOf(const KVBandRenderer* renderer);
