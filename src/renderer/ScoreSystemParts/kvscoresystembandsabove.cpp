#include "renderer/ScoreSystemParts/kvscoresystem.h"

#include "kv/bar.h"
#include "renderer/bands/kvbandmap.h"
#include "renderer/bands/kvbandrenderer.h"
#include "renderer/interfaces/bandkind.h"
#include "renderer/interfaces/systemhost.h"

#include <QFontMetricsF>

#include <algorithm>
#include <climits>
#include <cmath>
#include <tuple>

namespace {

// The ink of one element: x from the system's left, top and bottom from the y its group sets.
struct InkBox
{
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
    // How far past the ceilings of the notes (a space over them) the bottom may reach: a row
    // holds air of its own under its ink, a dynamic's box is its ink.
    int reach = 0;
    // The column of the element's own beat, if it has one.
    size_t column = SIZE_MAX;
};

// Elements that stand at one height: a text, a chord name, the dynamics a hairpin joins with
// the hairpin, or every element of a band whose elements are joined into lines and runs.
struct InkGroup
{
    int row = 0;
    int left = INT_MAX;
    std::vector<InkBox> boxes;
    // The elements set at the group's height; a bar element's band takes it as its row's y.
    std::vector<std::tuple<BandRecord*, int, utils::rational>> elements;

    void add(const InkBox& box, BandRecord* band, int bar, const utils::rational& offset)
    {
        boxes.push_back(box);
        elements.emplace_back(band, bar, offset);
        left = std::min(left, box.left);
    }
};

} // namespace

KVScoreSystem::StackedBands
KVScoreSystem::stackBandsAbove(int entry,
                               const std::vector<std::pair<int, utils::rational>>& columns,
                               const std::map<std::pair<int, utils::rational>, size_t>& columnOf,
                               const std::vector<int>& xs, const std::vector<int>& ceilings)
{
    StackedBands stacked;
    stacked.tops.assign(columns.size(), INT_MAX);
    BandKindMap* bands = m_bandMap->bandEntriesToPlace(entry, BandsAbove);
    if (!bands || bands->empty() || columns.empty() || ceilings.size() != columns.size() ||
        xs.size() != columns.size())
        return stacked;
    const int space = m_host->spaceSize();
    // Air between two elements one over the other, and beside each other.
    const int gap = std::max(1, space / 3);
    const int beside = std::max(1, space / 2);

    const auto& renderers = bandRenderers();
    const auto rendererOf = [&renderers](int kind) -> KVBandRenderer* {
        const auto found = renderers.find(kind);
        return found != renderers.end() ? found->second : nullptr;
    };
    const auto barBox = [this](int bar, int height) {
        const BarLayout& layout = barLayout(bar);
        return InkBox{layout.x, layout.x + layout.naturalWidth, 0, height};
    };

    // A chord name centred on its beat, measured in the layout's font as every other text.
    const QFontMetricsF chordMetrics(m_host->layoutFont(Chord, 1.0f));
    const auto chordSpan = [&](int data) {
        const int half = int(
            std::ceil(chordMetrics.horizontalAdvance(bandText(BandTextWord::textIndex(data))) / 2));
        return std::pair<int, int>{-half, half};
    };

    std::vector<InkGroup> groups;
    BandRecord* dynamics = nullptr;
    BandRecord* hairpins = nullptr;
    for (auto& [kind, band] : *bands) {
        if (kind == DynamicsBand && !band.barLevel) {
            dynamics = &band;
            continue;
        }
        if (kind == CrescendoBand && !band.barLevel) {
            hairpins = &band;
            continue;
        }
        KVBandRenderer* renderer = rendererOf(kind);
        const bool single =
            !band.barLevel && !band.wholeBar && (kind == FreeTextBand || kind == ChordNameBand);
        // The band's own lane: a row shared with a taller band, or a text band on two lines,
        // is taller than the ink of one element.
        const int lane = renderer ? renderer->laneHeight() + 1 : 0;
        const int line = lane > 1 ? std::min(lane, band.height) : band.height;
        InkGroup whole;
        whole.row = band.row;
        for (const auto& [bar, offsets] : band.offsets) {
            if (bar < m_firstBar || bar > m_lastBar)
                continue;
            for (const utils::rational& offset : offsets) {
                const auto column = columnOf.find({bar, offset});
                InkBox box = barBox(bar, line);
                if (!band.barLevel && !band.wholeBar && column != columnOf.end()) {
                    const size_t i = column->second;
                    const int x = xs[i];
                    box.column = i;
                    const int data = band.dataAt(bar, offset);
                    const auto [left, right] = kind == ChordNameBand ? chordSpan(data)
                                               : renderer            ? renderer->elementSpan(data)
                                                                     : std::pair<int, int>{0, 0};
                    if (left != right) {
                        box.left = x + left;
                        box.right = x + right;
                    } else {
                        // Lines and runs reach on to the next beat.
                        box.left = x - 2 * space;
                        box.right = (i + 1 < xs.size() ? std::max(x, xs[i + 1]) : x) + space;
                    }
                }
                // A lane holds air under its ink, but for a framed rehearsal letter, whose
                // frame reaches its bottom.
                box.reach = kind == MarkerBand ? space / 2 : space;
                if (single) {
                    InkGroup own;
                    own.row = band.row;
                    own.add(box, &band, bar, offset);
                    groups.push_back(std::move(own));
                } else {
                    whole.add(box, &band, bar, offset);
                }
            }
        }
        if (!whole.boxes.empty())
            groups.push_back(std::move(whole));
    }

    // The dynamics and hairpins: a hairpin stands at one height with the dynamics at its ends,
    // so that "p < f" reads on one line.
    if (dynamics || hairpins) {
        const int dynamicsRow = dynamics ? dynamics->row : hairpins->row;
        KVBandRenderer* letters = rendererOf(DynamicsBand);
        KVBandRenderer* pins = rendererOf(CrescendoBand);
        // The staff's own beats: a hairpin joins the beats it is drawn at, over the columns
        // where only other staves have a beat.
        std::vector<size_t> beats;
        for (size_t i = 0; i < columns.size(); ++i) {
            const kv::Bar* b = barOf(m_firstStaff + entry, columns[i].first);
            if (b && !b->findBeatAtDrawingOffset(columns[i].second).empty())
                beats.push_back(i);
        }
        const auto has = [&columns](const BandRecord* band, size_t i) {
            return band && band->standsAt(columns[i].first, columns[i].second);
        };
        for (size_t k = 0; k < beats.size();) {
            if (!has(dynamics, beats[k]) && !has(hairpins, beats[k])) {
                ++k;
                continue;
            }
            size_t last = k;
            while (has(hairpins, beats[last]) && last + 1 < beats.size() &&
                   (has(hairpins, beats[last + 1]) || has(dynamics, beats[last + 1])))
                ++last;
            InkGroup group;
            group.row = std::max(dynamicsRow, hairpins ? hairpins->row : 0);
            size_t runStart = SIZE_MAX;
            for (size_t n = k; n <= last; ++n) {
                const size_t j = beats[n];
                const auto& [b, o] = columns[j];
                if (has(dynamics, j)) {
                    const int data = dynamics->dataAt(b, o);
                    const auto [left, right] =
                        letters ? letters->elementSpan(data) : std::pair<int, int>{0, 0};
                    const int inkTop = letters ? letters->elementInkTop(data) : 0;
                    const int inkBottom = letters ? letters->elementInkBottom(data) : 0;
                    group.add({xs[j] + std::min(left, -space / 2),
                               xs[j] + std::max(right, space / 2), inkTop,
                               inkBottom > inkTop ? inkBottom : dynamics->height, 0, j},
                              dynamics, b, o);
                }
                if (has(hairpins, j)) {
                    if (runStart == SIZE_MAX)
                        runStart = j;
                    const bool runEnds =
                        n == last || !has(hairpins, beats[n + 1]) ||
                        hairpins->dataAt(columns[beats[n + 1]].first,
                                         columns[beats[n + 1]].second) != hairpins->dataAt(b, o);
                    const int data = hairpins->dataAt(b, o);
                    const int inkTop = pins ? pins->elementInkTop(data) : 0;
                    const int inkBottom = pins ? pins->elementInkBottom(data) : 0;
                    const int bottom = inkBottom > inkTop ? inkBottom : hairpins->height;
                    // The run's last beat carries the hairpin's whole length.
                    InkBox box{xs[j] - space, xs[j] + space, inkTop, bottom};
                    if (runEnds) {
                        box = {xs[runStart] - 2 * space, xs[j] + 2 * space, inkTop, bottom};
                        runStart = SIZE_MAX;
                    }
                    group.add(box, hairpins, b, o);
                }
            }
            groups.push_back(std::move(group));
            k = last + 1;
        }
    }

    // Nearest the notes first (the rows farther down), and left to right along a row.
    std::stable_sort(groups.begin(), groups.end(), [](const InkGroup& a, const InkGroup& b) {
        return a.row != b.row ? a.row > b.row : a.left < b.left;
    });
    std::vector<InkBox> placed;
    for (InkGroup& group : groups) {
        int y = INT_MAX;
        for (const InkBox& box : group.boxes) {
            int limit = INT_MAX;
            // The notes under the ink, and a notehead's width beside it; where no beat stands
            // under it, over every note of the staff.
            for (size_t i = 0; i < xs.size(); ++i) {
                if (xs[i] >= box.left - space && xs[i] <= box.right + space)
                    limit = std::min(limit, ceilings[i] + box.reach);
            }
            if (limit == INT_MAX)
                limit = *std::min_element(ceilings.begin(), ceilings.end()) + box.reach;
            for (const InkBox& other : placed) {
                if (other.left < box.right + beside && box.left < other.right + beside)
                    limit = std::min(limit, other.top - gap);
            }
            y = std::min(y, limit - box.bottom);
        }
        if (group.boxes.empty())
            continue;
        for (const InkBox& box : group.boxes) {
            const InkBox set{box.left, box.right, y + box.top, y + box.bottom};
            placed.push_back(set);
            stacked.highest = std::min(stacked.highest, set.top);
            // The columns well under the ink and the element's own: the outline of the staff
            // above takes its neighbours' reach, which covers the ends.
            for (size_t i = 0; i < xs.size(); ++i) {
                if (i == box.column || (xs[i] >= set.left + space && xs[i] <= set.right - space))
                    stacked.tops[i] = std::min(stacked.tops[i], set.top);
            }
        }
        for (const auto& [band, bar, offset] : group.elements) {
            if (band->barLevel)
                band->y = y;
            else
                band->raisedY[{bar, offset}] = y;
        }
    }
    return stacked;
}
