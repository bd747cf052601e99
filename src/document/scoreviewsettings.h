#pragma once

#include "document/layoutconfigurationentry.h"
#include "document/partconfigurationentry.h"

#include <vector>

namespace kv {
class ScoreViewCollection;
}

// Moves the per-view records of a score container to and from a score's view collection.
class ScoreViewSettings
{
public:
    // Groups per score view, in collection order.
    static std::vector<int> groupCounts(const kv::ScoreViewCollection& views);
    // The collection's multi-rest flags and group types, with the shown view index.
    static PartConfiguration partConfiguration(const kv::ScoreViewCollection& views, int shownView);
    // The visibility of every group of every view.
    static std::vector<std::vector<bool>> visibility(const kv::ScoreViewCollection& views);

    // Sets multi-rest flags and group types (slash, then standard notation, then tablature);
    // records for views or groups the collection lacks and absent group types are skipped.
    static void applyParts(kv::ScoreViewCollection& views, const PartConfiguration& parts);
    // Sets the visibility of every group the layout names.
    static void applyVisibility(kv::ScoreViewCollection& views, const LayoutConfiguration& layout);
};
