#include "renderer/ScoreSystemParts/kvscoresystem.h"

#include "kv/bar.h"
#include "renderer/bands/kvbandmap.h"
#include "renderer/bands/kvbandrenderer.h"
#include "renderer/interfaces/bandkind.h"
#include "renderer/interfaces/systemhost.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <functional>
#include <optional>
#include <tuple>

namespace {

// The floors an element under the staff stands on.
enum class Floor
{
    Lanes,
    Texts,
    Dynamics
};

// The ink of one element: x from the system's left, top and bottom from the y its group sets.
struct InkBox
{
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
    // Over the staff, how far past the ceilings of the notes (a space over them) the bottom may
    // reach: a row holds air of its own under its ink, a dynamic's box is its ink.
    int reach = 0;
    // The column of the element's own beat, if it has one.
    size_t column = SIZE_MAX;
    // Under the staff, the floors the top of the ink stands on; a dynamic's or hairpin's own
    // column alone gives its floor, which holds the ink it reaches over.
    Floor floor = Floor::Lanes;
    bool ownColumn = false;
    // A dynamic's letters or a hairpin: they stand on one line, each by its own notes, never
    // one beyond the other (the spacing of their beats keeps them apart, and a hairpin's end
    // meets the next one's start).
    bool dynamicsLine = false;
    // Air a dynamic or hairpin keeps under its ink at the bottom of the room below the staff
    // (a lane holds its own).
    int air = 0;
    // How far under its group's height the element is set (a word on a dynamic's line sits on
    // the dynamic's foot); top and bottom include it.
    int dy = 0;
};

// Elements that stand at one height: a text, a chord name, the dynamics a hairpin joins with
// the hairpin, or every element of a band whose elements are joined into lines and runs.
struct InkGroup
{
    int row = 0;
    int left = INT_MAX;
    int right = INT_MIN;
    std::vector<InkBox> boxes;
    // The elements set at the group's height; a bar element's band takes it as its row's y.
    std::vector<std::tuple<BandRecord*, int, utils::rational>> elements;

    void add(const InkBox& box, BandRecord* band, int bar, const utils::rational& offset)
    {
        boxes.push_back(box);
        elements.emplace_back(band, bar, offset);
        left = std::min(left, box.left);
        right = std::max(right, box.right);
    }
    // The elements of another group stand at this one's height too.
    void join(InkGroup&& other)
    {
        boxes.insert(boxes.end(), other.boxes.begin(), other.boxes.end());
        elements.insert(elements.end(), other.elements.begin(), other.elements.end());
        left = std::min(left, other.left);
        right = std::max(right, other.right);
    }
};

// The dynamics and hairpins of a staff's beats (the columns where the staff has a beat), one
// group for each run: a hairpin stands at one height with the dynamics at its ends, so that
// "p < f" reads on one line. A hairpin and the run whose ink nearly meets its own ("< >" a beat
// apart, a "p" a beat before a "<") stand on one line too, at the height the lower one needs;
// dynamics alone each stand by their own notes. placed gives the x of a dynamic at a column with
// its ink's span.
void addDynamicsGroups(std::vector<InkGroup>& groups, BandRecord* dynamics, BandRecord* hairpins,
                       const std::vector<std::pair<int, utils::rational>>& columns,
                       const std::vector<size_t>& beats, const std::vector<int>& xs,
                       const std::function<int(size_t, std::pair<int, int>)>& placed,
                       KVBandRenderer* letters, KVBandRenderer* pins, int space, int air)
{
    const int dynamicsRow = dynamics ? dynamics->row : hairpins->row;
    const auto has = [&columns](const BandRecord* band, size_t i) {
        return band && band->standsAt(columns[i].first, columns[i].second);
    };
    // The group the last run joined, and whether it holds a hairpin.
    size_t previous = SIZE_MAX;
    bool previousHairpin = false;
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
        bool hairpin = false;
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
                const int x = placed(j, {left, right});
                InkBox box{x + std::min(left, -space / 2),
                           x + std::max(right, space / 2),
                           inkTop,
                           inkBottom > inkTop ? inkBottom : dynamics->height,
                           0,
                           j};
                box.floor = Floor::Dynamics;
                box.ownColumn = true;
                box.dynamicsLine = true;
                box.air = air;
                group.add(box, dynamics, b, o);
            }
            if (has(hairpins, j)) {
                hairpin = true;
                if (runStart == SIZE_MAX)
                    runStart = j;
                const bool runEnds =
                    n == last || !has(hairpins, beats[n + 1]) ||
                    hairpins->dataAt(columns[beats[n + 1]].first, columns[beats[n + 1]].second) !=
                        hairpins->dataAt(b, o);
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
                // Each beat of the run stands on the floor of its own column, which holds the ink
                // of its neighbours.
                box.column = j;
                box.floor = Floor::Dynamics;
                box.ownColumn = true;
                box.dynamicsLine = true;
                box.air = air;
                group.add(box, hairpins, b, o);
            }
        }
        if (previous < groups.size() && (hairpin || previousHairpin) &&
            group.left <= groups[previous].right + space) {
            groups[previous].join(std::move(group));
            previousHairpin = true;
        } else {
            previous = groups.size();
            previousHairpin = hairpin;
            groups.push_back(std::move(group));
        }
        k = last + 1;
    }
}

// A word beside a dynamic of its bar ("sempre pp", "subito p") stands on the dynamic's line,
// a word's space from it: before it when the word's beat is not after the dynamic's, else after
// it. The word moves off its beat as far as that takes, when it stays clear of the clef, key
// and time signature before its bar's notes (leftOf gives where they end, or where the system
// starts), inside the system (up to right) and clear of the other marks of the dynamic's line;
// otherwise both keep their own heights. Words that would not touch a dynamic are left alone.
void joinWordsWithDynamics(std::vector<InkGroup>& groups, const BandRecord* dynamics, int space,
                           int right, const std::function<int(int)>& leftOf)
{
    const int beside = std::max(1, space / 2);
    for (InkGroup& word : groups) {
        if (word.boxes.size() != 1 || std::get<0>(word.elements[0])->kind != FreeTextBand)
            continue;
        // A layout made before may have set it off.
        const auto& [wordBand, wordBar, wordOffset] = word.elements[0];
        wordBand->shiftedX.erase({wordBar, wordOffset});
        if (!dynamics)
            continue;
        const InkBox& w = word.boxes[0];
        for (InkGroup& line : groups) {
            if (&line == &word || line.boxes.empty())
                continue;
            std::optional<InkBox> moved;
            for (size_t k = 0; k < line.boxes.size() && !moved; ++k) {
                const InkBox& d = line.boxes[k];
                if (std::get<0>(line.elements[k]) != dynamics ||
                    std::get<1>(line.elements[k]) != wordBar || d.left >= w.right + beside ||
                    w.left >= d.right + beside)
                    continue;
                const bool before =
                    w.column == SIZE_MAX || d.column == SIZE_MAX || w.column <= d.column;
                const int shift = before ? std::min(0, d.left - space - w.right)
                                         : std::max(0, d.right + space - w.left);
                InkBox set = w;
                set.left += shift;
                set.right += shift;
                set.dy = d.bottom - w.bottom;
                set.top += set.dy;
                set.bottom += set.dy;
                if (set.left < leftOf(wordBar) || set.right > right)
                    break;
                moved = set;
            }
            if (!moved)
                continue;
            const bool clear =
                std::none_of(line.boxes.begin(), line.boxes.end(), [&](const InkBox& o) {
                    return o.left < moved->right + beside && moved->left < o.right + beside;
                });
            if (!clear)
                break;
            if (moved->left != w.left)
                wordBand->shiftedX[{wordBar, wordOffset}] = moved->left - w.left;
            word.boxes[0] = *moved;
            word.left = moved->left;
            word.right = moved->right;
            line.join(std::move(word));
            word = InkGroup();
            break;
        }
    }
    std::erase_if(groups, [](const InkGroup& g) { return g.boxes.empty(); });
}

// Sets the groups one after the other (nearest the notes first), each at the height where all
// its boxes clear the floors of the columns by them and the boxes set before; returns, per
// column, the edge of the ink farthest from the staff (INT_MIN under it, INT_MAX over it where
// none stands) and the farthest edge of all. floors are the lanes', the texts' and the
// dynamics' (Floor).
std::pair<std::vector<int>, int> setGroups(std::vector<InkGroup>& groups,
                                           std::array<const std::vector<int>*, 3> floors,
                                           const std::vector<int>& xs, bool below, int space)
{
    // Air between two elements one over the other, and beside each other.
    const int gap = std::max(1, space / 3);
    const int beside = std::max(1, space / 2);
    std::vector<int> edges(xs.size(), below ? INT_MIN : INT_MAX);
    int farthest = below ? INT_MIN : INT_MAX;
    std::vector<InkBox> placed;
    // Each lyrics line stands beyond the whole of the line before it, so that a verse keeps its
    // own line where a syllable of another is missing.
    int versesEdge = below ? INT_MIN : INT_MAX;
    for (InkGroup& group : groups) {
        if (group.boxes.empty())
            continue;
        const int kind = std::get<0>(group.elements.front())->kind;
        const bool verse = kind >= LyricsLine4Band && kind <= LyricsLine0Band;
        int y = below ? INT_MIN : INT_MAX;
        for (const InkBox& box : group.boxes) {
            const std::vector<int>& floor = *floors[size_t(box.floor)];
            int limit = below ? INT_MIN : INT_MAX;
            if (below && box.ownColumn && box.column < floor.size()) {
                limit = floor[box.column];
            } else {
                // The notes by the ink, and a notehead's width beside it; where no beat stands
                // by it, beyond every note of the staff.
                for (size_t i = 0; i < xs.size(); ++i) {
                    if (xs[i] >= box.left - space && xs[i] <= box.right + space)
                        limit = below ? std::max(limit, floor[i])
                                      : std::min(limit, floor[i] + box.reach);
                }
                if (limit == (below ? INT_MIN : INT_MAX))
                    limit = below ? *std::max_element(floor.begin(), floor.end())
                                  : *std::min_element(floor.begin(), floor.end()) + box.reach;
            }
            for (const InkBox& other : placed) {
                if (box.dynamicsLine && other.dynamicsLine)
                    continue;
                if (other.left < box.right + beside && box.left < other.right + beside)
                    limit = below ? std::max(limit, other.bottom + gap)
                                  : std::min(limit, other.top - gap);
            }
            if (verse && versesEdge != (below ? INT_MIN : INT_MAX))
                limit =
                    below ? std::max(limit, versesEdge + gap) : std::min(limit, versesEdge - gap);
            y = below ? std::max(y, limit - box.top) : std::min(y, limit - box.bottom);
        }
        for (const InkBox& box : group.boxes) {
            InkBox set = box;
            set.top += y;
            set.bottom += y;
            placed.push_back(set);
            if (verse)
                versesEdge =
                    below ? std::max(versesEdge, set.bottom) : std::min(versesEdge, set.top);
            const int edge = below ? set.bottom + set.air : set.top;
            farthest = below ? std::max(farthest, edge) : std::min(farthest, edge);
            // The columns well by the ink and the element's own: the outline of the next staff
            // takes its neighbours' reach, which covers the ends.
            for (size_t i = 0; i < xs.size(); ++i) {
                if (i == box.column || (xs[i] >= set.left + space && xs[i] <= set.right - space))
                    edges[i] = below ? std::max(edges[i], edge) : std::min(edges[i], edge);
            }
        }
        for (size_t k = 0; k < group.elements.size(); ++k) {
            const auto& [band, bar, offset] = group.elements[k];
            if (band->barLevel)
                band->y = y;
            else
                band->raisedY[{bar, offset}] = y + group.boxes[k].dy;
        }
    }
    return {edges, farthest};
}

} // namespace

KVScoreSystem::StackedBands KVScoreSystem::stackBands(int entry, int side,
                                                      const StackColumns& stackColumns,
                                                      const BandFloors& floors)
{
    const std::vector<std::pair<int, utils::rational>>& columns = stackColumns.positions;
    const std::map<std::pair<int, utils::rational>, size_t>& columnOf = stackColumns.indexOf;
    const std::vector<int>& xs = stackColumns.xs;
    const bool below = side == BandsBelow;
    StackedBands stacked;
    stacked.edges.assign(columns.size(), below ? INT_MIN : INT_MAX);
    stacked.farthest = below ? INT_MIN : INT_MAX;
    BandKindMap* bands = m_bandMap->bandEntriesToPlace(entry, side);
    if (!bands || bands->empty() || columns.empty() || xs.size() != columns.size())
        return stacked;
    for (const std::vector<int>* f : {&floors.lanes, &floors.texts, &floors.dynamics}) {
        if (f->size() != columns.size())
            return stacked;
    }
    const int space = m_host->spaceSize();
    // Air between two elements one over the other (as setGroups keeps it).
    const int gap = std::max(1, space / 3);

    const auto& renderers = bandRenderers();
    const auto rendererOf = [&renderers](int kind) -> KVBandRenderer* {
        const auto found = renderers.find(kind);
        return found != renderers.end() ? found->second : nullptr;
    };
    const auto barBox = [this](int bar, int height) {
        const BarLayout& layout = barLayout(bar);
        return InkBox{layout.x, layout.x + layout.naturalWidth, 0, height};
    };

    // A chord name centred on its beat, typeset at the layout's size as every other text is
    // measured (the drawing typesets it at the zoom).
    const auto chordSpan = [&](int data) {
        const int half = int(std::ceil(
            m_host->chordNameLayoutRect(bandText(BandTextWord::textIndex(data))).width() / 2));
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
                    if (kind == ChordNameBand)
                        box.top = chordNameInkTop(data, band.height);
                    if (left != right) {
                        // Where the drawing sets it: left of its beat when its ink would run
                        // past the system's end.
                        const int at = naturalBandElementX(bar, x, {left, right});
                        box.left = at + left;
                        box.right = at + right;
                    } else {
                        // Lines and runs reach on to the next beat.
                        box.left = x - 2 * space;
                        box.right = (i + 1 < xs.size() ? std::max(x, xs[i + 1]) : x) + space;
                    }
                }
                // A lane holds air under its ink, but for a framed rehearsal letter, whose
                // frame reaches its bottom.
                box.reach = below ? 0 : kind == MarkerBand ? space / 2 : space;
                // Under the staff a text keeps clear of the slurs under its notes.
                box.floor = kind == FreeTextBand ? Floor::Texts : Floor::Lanes;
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

    if (dynamics || hairpins) {
        // The staff's own beats: a hairpin joins the beats it is drawn at, over the columns
        // where only other staves have a beat.
        std::vector<size_t> beats;
        for (size_t i = 0; i < columns.size(); ++i) {
            const kv::Bar* b = barOf(m_firstStaff + entry, columns[i].first);
            if (b && !b->findBeatAtDrawingOffset(columns[i].second).empty())
                beats.push_back(i);
        }
        const auto placed = [&](size_t column, std::pair<int, int> span) {
            return naturalBandElementX(columns[column].first, xs[column], span);
        };
        addDynamicsGroups(groups, dynamics, hairpins, columns, beats, xs, placed,
                          rendererOf(DynamicsBand), rendererOf(CrescendoBand), space,
                          below ? gap : 0);
    }
    joinWordsWithDynamics(groups, dynamics, space, m_naturalWidth, [this](int bar) {
        const BarLayout& layout = barLayout(bar);
        return layout.signatureSpacing > 0 ? layout.x + layout.signatureSpacing : 0;
    });

    // Nearest the notes first (over the staff the rows farther down, under it the rows farther
    // up), and left to right along a row.
    std::stable_sort(groups.begin(), groups.end(), [below](const InkGroup& a, const InkGroup& b) {
        if (a.row != b.row)
            return below ? a.row < b.row : a.row > b.row;
        return a.left < b.left;
    });
    auto [edges, farthest] =
        setGroups(groups, {&floors.lanes, &floors.texts, &floors.dynamics}, xs, below, space);
    stacked.edges = std::move(edges);
    stacked.farthest = farthest;
    return stacked;
}

int KVScoreSystem::chordNameInkTop(int data, int rowHeight) const
{
    const QRectF rect = m_host->chordNameLayoutRect(bandText(BandTextWord::textIndex(data)));
    const int space = m_host->spaceSize();
    // As KVTextBandRenderer draws it: the name's bottom half a space above the row's bottom.
    const int top = int(std::floor(rect.top())) -
                    int(double(space) * 0.5 + double(int(rect.bottom())) - rowHeight + 1);
    return std::min(0, top);
}

int KVScoreSystem::naturalBandElementX(int bar, int x, std::pair<int, int> span) const
{
    const BarLayout& layout = barLayout(bar);
    return bandElementXInside(x, span, layout.x + layout.signatureSpacing, m_naturalWidth);
}
