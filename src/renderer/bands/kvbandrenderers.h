#pragma once

#include "renderer/interfaces/bandkind.h"

#include <array>
#include <map>
#include <memory>

class KVBandRenderer;
class SystemContext;

// The band renderers of one system: one object per band kind, each made for that system (no
// two kinds share one, so one kind's run state never mixes with another's, and no two systems
// share one, so one system's drawing never leaves state in another's). A system makes its set
// the first time it stacks or draws bands and keeps it as long as it lives. 78 entries: kinds
// 57 to 61 map to null. A set made for no system (null) can be inspected, but its renderers
// neither measure nor draw. GUI thread only.
class KVBandRenderers
{
public:
    explicit KVBandRenderers(SystemContext* system);
    ~KVBandRenderers();

    KVBandRenderers(const KVBandRenderers&) = delete;
    KVBandRenderers& operator=(const KVBandRenderers&) = delete;

    SystemContext* system() const { return m_system; }
    // Every kind's renderer in kind order, the order the drawing calls them in.
    const std::map<int, KVBandRenderer*>& bandRenderers() const { return m_map; }
    // The renderer of a kind; null for 57 to 61 and outside 0 to 77.
    KVBandRenderer* bandRenderer(int kind) const;
    // The first kind whose entry is this renderer, -1 when none is.
    int kindOf(const KVBandRenderer* renderer) const;

private:
    SystemContext* m_system;
    std::array<std::unique_ptr<KVBandRenderer>, BandKindCount> m_owned;
    std::map<int, KVBandRenderer*> m_map;
};
