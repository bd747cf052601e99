/*
 * Copies display settings between a score's live view collection and the plain records stored in a
 * container. Position alone ties a record to its view or group. The functions that collect
 * settings therefore keep a slot for a null view or group, and the functions that apply them stop
 * at the shorter of the two sides. No state is kept between calls.
 */
#include "document/scoreviewsettings.h"

#include "kv/scoreview.h"
#include "kv/scoreviewcollection.h"
#include "kv/trackviewgroup.h"

#include <algorithm>

std::vector<int> ScoreViewSettings::groupCounts(const kv::ScoreViewCollection& views)
{
    std::vector<int> counts;
    // A null view counts as 0 groups instead of being left out, so entry i still describes view i.
    for (int i = 0; i < views.count(); ++i)
        counts.push_back(views.view(i) ? views.view(i)->trackViewGroupCount() : 0);
    return counts;
}

PartConfiguration ScoreViewSettings::partConfiguration(const kv::ScoreViewCollection& views,
                                                       int shownView)
{
    PartConfiguration parts;
    parts.shownView = shownView;
    for (int i = 0; i < views.count(); ++i) {
        ScoreViewPartRecord record;
        if (const kv::ScoreView* view = views.view(i)) {
            record.multiRest = view->isMultiRest();
            for (int g = 0; g < view->trackViewGroupCount(); ++g) {
                const kv::TrackViewGroup* group = view->trackViewGroup(g);
                // The mask matters because a stored byte with bits beyond AllTypes is read back as
                // absent: types 0xB are recorded as 0xB & 0x7 = 0x3. A null group adds 0, which
                // keeps later groups at their index.
                record.groupTypes.push_back(
                    quint8((group ? group->types() : 0) & ScoreViewPartRecord::AllTypes));
            }
        }
        parts.views.push_back(std::move(record));
    }
    return parts;
}

std::vector<std::vector<bool>> ScoreViewSettings::visibility(const kv::ScoreViewCollection& views)
{
    std::vector<std::vector<bool>> result;
    for (int i = 0; i < views.count(); ++i) {
        std::vector<bool> groups;
        if (const kv::ScoreView* view = views.view(i)) {
            for (int g = 0; g < view->trackViewGroupCount(); ++g) {
                const kv::TrackViewGroup* group = view->trackViewGroup(g);
                // A missing group is recorded as hidden.
                groups.push_back(group && group->isVisible());
            }
        }
        result.push_back(std::move(groups));
    }
    return result;
}

void ScoreViewSettings::applyParts(kv::ScoreViewCollection& views, const PartConfiguration& parts)
{
    const int viewCount = std::min<int>(views.count(), int(parts.views.size()));
    for (int i = 0; i < viewCount; ++i) {
        kv::ScoreView* view = views.view(i);
        if (!view)
            continue;
        const ScoreViewPartRecord& record = parts.views[size_t(i)];
        view->setMultiRest(record.multiRest);
        const int groups =
            std::min<int>(view->trackViewGroupCount(), int(record.groupTypes.size()));
        for (int g = 0; g < groups; ++g) {
            kv::TrackViewGroup* group = view->trackViewGroup(g);
            const std::optional<quint8> types = record.groupTypes[size_t(g)];
            // Absent differs from 0 here: 0 switches all three types off, while absent leaves the
            // group as it is.
            if (!group || !types)
                continue;
            // Each setter gets one bit, so 0x5 turns slash and standard notation on and tablature
            // off.
            group->setSlash(*types & ScoreViewPartRecord::Slash);
            group->setStandardNotation(*types & ScoreViewPartRecord::StandardNotation);
            group->setTablature(*types & ScoreViewPartRecord::Tablature);
        }
    }
}

void ScoreViewSettings::applyVisibility(kv::ScoreViewCollection& views,
                                        const LayoutConfiguration& layout)
{
    // With 3 views and flags for 2, the third view keeps its visibility.
    const int viewCount = std::min<int>(views.count(), int(layout.visibility.size()));
    for (int i = 0; i < viewCount; ++i) {
        kv::ScoreView* view = views.view(i);
        if (!view)
            continue;
        const std::vector<bool>& flags = layout.visibility[size_t(i)];
        const int groups = std::min<int>(view->trackViewGroupCount(), int(flags.size()));
        for (int g = 0; g < groups; ++g)
            if (kv::TrackViewGroup* group = view->trackViewGroup(g))
                group->setVisible(flags[size_t(g)]);
    }
}
