/*
 * Collects the band elements of each staff by group and kind, and works out where the bands stand.
 * The add methods fill one BandRecord per staff, group and kind. layoutBands then packs kinds that
 * do not collide into shared rows, sets the heights, splits crowded free texts over two lines, and
 * finally orders the rows and stacks them from y 0. The group heights are read from that result,
 * so they mean something only after the layout. Texts, beats and volume ramps lie in separate
 * lists and are addressed by the index returned when they were added.
 */
#include "renderer/bands/kvbandmap.h"

#include <algorithm>
#include <climits>

namespace {

bool isVibratoKind(int kind)
{
    return kind == VibratoBand || kind == WideVibratoBand;
}

bool isLeftFingeringKind(int kind)
{
    // Relies on the ten lanes having consecutive kind numbers.
    return kind >= FingeringLeft1Band && kind < FingeringLeft1Band + 10;
}

bool isFingeringKind(int kind)
{
    return isLeftFingeringKind(kind) ||
           (kind >= FingeringRight1Band && kind < FingeringRight1Band + 10);
}

bool isRegisteredGroup(int group)
{
    return group == BandsAbove || group == BandsBelow;
}

// Where a row of the group above the staff stands, by the lowest kind it holds: a higher rank
// stands farther from the staff. The dynamics and their hairpins stand right over the notes'
// own marks (fingerings, ornaments, fermatas), under every text, line and other sign; the
// other kinds keep the order of their numbers.
int aboveRank(int kind)
{
    // Multiplying by 4 leaves three free ranks after each kind. Were OrnamentBand 10, it would
    // have rank 40, the left fingerings 41, the fermata 42, the dynamics 43, and the kind numbered
    // 11 rank 44.
    if (kind == DynamicsBand || kind == CrescendoBand)
        return OrnamentBand * 4 + 3 + (kind - DynamicsBand);
    if (isLeftFingeringKind(kind))
        return OrnamentBand * 4 + 1;
    if (kind == FermataBand)
        return OrnamentBand * 4 + 2;
    return kind * 4;
}

// One shared empty map lets bandEntries return a reference for an unknown staff or group without
// inserting anything.
const BandKindMap& emptyBands()
{
    static const BandKindMap empty;
    return empty;
}

} // namespace

// Indexes handed out earlier lose their meaning here, since the lists they point into start again
// at 0.
void KVBandMap::clear()
{
    m_map.clear();
    m_texts.clear();
    m_beats.clear();
    m_volumeRamps.clear();
}

BandRecord& KVBandMap::record(int staff, int group, int kind)
{
    // Creates the staff, group and kind entries on first use, which is why the callers check the
    // kind and the group beforehand.
    BandRecord& band = m_map[staff][group][kind];
    band.kind = kind;
    return band;
}

bool KVBandMap::addBarBandElement(int staff, int bar, int kind, int group, int data)
{
    if (!isDrawnBandKind(kind) || !isRegisteredGroup(group))
        return false;
    BandRecord& band = record(staff, group, kind);
    band.offsets[bar].insert(utils::rational());
    if (data != 0)
        band.data[{bar, utils::rational()}] = data;
    // These flags belong to the whole record, so the element added last decides them for every bar
    // of the band.
    band.barLevel = true;
    band.wholeBar = true;
    return true;
}

bool KVBandMap::addBeatBandElement(int staff, int bar, int kind, int group,
                                   const utils::rational& offset, int data, bool wholeBar)
{
    if (!isDrawnBandKind(kind) || !isRegisteredGroup(group))
        return false;
    BandRecord& band = record(staff, group, kind);
    band.offsets[bar].insert(offset);
    if (data != 0)
        band.data[{bar, offset}] = data;
    band.wholeBar = wholeBar;
    band.barLevel = false;
    return true;
}

void KVBandMap::eraseBars(int staff, int firstBar, int lastBar)
{
    auto staffIt = m_map.find(staff);
    if (staffIt == m_map.end())
        return;
    for (auto& [group, bands] : staffIt->second) {
        for (auto& [kind, band] : bands) {
            // Both ends of the range are included: erasing bars 3 to 5 keeps 2 and 6. The records
            // themselves stay in the map, even when no bar is left in them.
            band.offsets.erase(band.offsets.lower_bound(firstBar),
                               band.offsets.upper_bound(lastBar));
            std::erase_if(band.raisedY, [&](const auto& entry) {
                return entry.first.first >= firstBar && entry.first.first <= lastBar;
            });
            std::erase_if(band.shiftedX, [&](const auto& entry) {
                return entry.first.first >= firstBar && entry.first.first <= lastBar;
            });
        }
    }
}

int KVBandMap::internBandText(const QString& text)
{
    // Equal texts share one index. The search is linear; beats and volume ramps are appended
    // without such a search.
    const qsizetype found = m_texts.indexOf(text);
    if (found >= 0)
        return int(found);
    m_texts.append(text);
    return int(m_texts.size()) - 1;
}

int KVBandMap::registerBandBeat(const kv::ScoreModelIndex& beat)
{
    m_beats.push_back(beat);
    return int(m_beats.size()) - 1;
}

int KVBandMap::addVolumeRamp(const VolumeRamp& ramp)
{
    m_volumeRamps.push_back(ramp);
    return int(m_volumeRamps.size()) - 1;
}

QString KVBandMap::bandText(int index) const
{
    // An index outside the list gives a null string; bandBeat and volumeRamp likewise return a
    // default value.
    return index >= 0 && index < m_texts.size() ? m_texts.at(index) : QString();
}

kv::ScoreModelIndex KVBandMap::bandBeat(int index) const
{
    return index >= 0 && size_t(index) < m_beats.size() ? m_beats[size_t(index)]
                                                        : kv::ScoreModelIndex();
}

VolumeRamp KVBandMap::volumeRamp(int index) const
{
    return index >= 0 && size_t(index) < m_volumeRamps.size() ? m_volumeRamps[size_t(index)]
                                                              : VolumeRamp();
}

const BandKindMap& KVBandMap::bandEntries(int staff, int group) const
{
    auto staffIt = m_map.find(staff);
    if (staffIt == m_map.end())
        return emptyBands();
    auto groupIt = staffIt->second.find(group);
    return groupIt == staffIt->second.end() ? emptyBands() : groupIt->second;
}

// The writable counterpart of bandEntries. It returns null where nothing is stored, because the
// shared empty map must never be changed.
BandKindMap* KVBandMap::bandEntriesToPlace(int staff, int group)
{
    auto staffIt = m_map.find(staff);
    if (staffIt == m_map.end())
        return nullptr;
    auto groupIt = staffIt->second.find(group);
    return groupIt == staffIt->second.end() ? nullptr : &groupIt->second;
}

std::vector<const BandRecord*> KVBandMap::bandsOfKind(int kind) const
{
    // One entry per staff and group that holds the kind. The pointers refer into the map, so they
    // do not survive clear().
    std::vector<const BandRecord*> found;
    for (const auto& [staff, groups] : m_map) {
        for (const auto& [group, bands] : groups) {
            auto it = bands.find(kind);
            if (it != bands.end())
                found.push_back(&it->second);
        }
    }
    return found;
}

int KVBandMap::bandGroupHeight(int staff, int group) const
{
    const BandKindMap& bands = bandEntries(staff, group);
    if (bands.empty())
        return 0;
    int bottom = INT_MIN;
    int top = INT_MAX;
    for (const auto& [kind, band] : bands) {
        bottom = std::max(bottom, band.y + band.height);
        top = std::min(top, band.y);
    }
    return std::max(0, bottom) - std::min(0, top);
}

// The lowest edge, measured from 0, of the bands that stand at this offset; 0 when there are none.
int KVBandMap::bandGroupHeightAt(int staff, int group, int bar, const utils::rational& offset) const
{
    int bottom = 0;
    for (const auto& [kind, band] : bandEntries(staff, group)) {
        if (band.standsAt(bar, offset))
            bottom = std::max(bottom, band.y + band.height);
    }
    return bottom;
}

void KVBandMap::layoutBands(int staff, Host& host)
{
    auto staffIt = m_map.find(staff);
    if (staffIt == m_map.end())
        return;
    // Rows come first because orderRows sorts by them, and because assignRows tells the host which
    // staff the later questions are about.
    assignRows(staff, host);
    for (auto& [group, bands] : staffIt->second) {
        for (auto& [kind, band] : bands) {
            // Resets what an earlier layout left behind, such as a height doubled for two text
            // lines. The split must come after this, as it takes the height for one line, and
            // before orderRows, which needs the final height.
            band.y = 0;
            band.height = host.laneHeight(kind) + 1;
            if (kind == FreeTextBand)
                splitOverlappingTexts(band, group, host);
        }
        orderRows(bands, group);
    }
}

void KVBandMap::assignRows(int staff, Host& host)
{
    host.setCurrentStaff(staff);
    for (auto& [group, bands] : m_map[staff]) {
        int rows = 0;
        // First fit in the map's order: a kind is compared only with those placed before it, since
        // the rows of later ones are still those of the previous layout. If the second kind
        // collides with the first and the third with neither, the rows are 0, 1 and 0.
        for (auto it = bands.begin(); it != bands.end(); ++it) {
            BandRecord& candidate = it->second;
            auto fitsRow = [&](int row) {
                bool fits = true;
                for (auto placed = bands.begin(); placed != it && fits; ++placed) {
                    const BandRecord& other = placed->second;
                    if (other.row != row)
                        continue;
                    // Two lanes of one hand's fingerings never share a row: each row stands
                    // where its lane number puts it.
                    fits =
                        !bandKindTakesOwnRow(other.kind) && !bandKindTakesOwnRow(candidate.kind) &&
                        !(isFingeringKind(other.kind) && isFingeringKind(candidate.kind) &&
                          isLeftFingeringKind(other.kind) == isLeftFingeringKind(candidate.kind)) &&
                        canShareRow(other, candidate, host);
                }
                return fits;
            };
            // Hairpins stand on the line of the dynamics when nothing else there is in the way.
            const auto dynamics = bands.find(DynamicsBand);
            int row = 0;
            if (candidate.kind == CrescendoBand && dynamics != bands.end() &&
                fitsRow(dynamics->second.row)) {
                row = dynamics->second.row;
            } else {
                // When no existing row fits, row ends equal to rows, which opens a new one.
                while (row < rows && !fitsRow(row))
                    ++row;
            }
            candidate.row = row;
            rows = std::max(rows, row + 1);
        }
    }
}

void KVBandMap::splitOverlappingTexts(BandRecord& band, int group, Host& host)
{
    band.outerLine.clear();
    band.innerLineY = 0;
    band.outerLineY = 0;
    if (band.barLevel)
        return;
    // Left to right, a text that would start before the one in front of it on the line nearer
    // the staff ends (and a word space more) goes to the line farther out, if that line is free
    // there; otherwise it stays where it was written.
    const int line = band.height;
    const int gap = line / 3;
    // INT_MIN marks a line as still empty; adding the gap to it cannot overflow, and the first
    // text always passes the inner test.
    int innerEnd = INT_MIN;
    int outerEnd = INT_MIN;
    for (const auto& [bar, offsets] : band.offsets) {
        if (bar < host.firstBar() || bar > host.lastBar())
            continue;
        for (const utils::rational& offset : offsets) {
            const auto [left, right] = host.elementSpan(band.kind, band.dataAt(bar, offset));
            const int x = host.elementX(bar, offset, {left, right});
            // With a line of 15 the gap is 5. Texts over 0 to 40, 30 to 60 and 50 to 80 go to the
            // inner, outer and inner line: 30 is less than 45, while 50 is not. A fourth text
            // starting at 62 finds both lines taken (85 and 65) and stays on the inner one.
            if (x + left >= innerEnd + gap || x + left < outerEnd + gap) {
                innerEnd = std::max(innerEnd, x + right);
            } else {
                band.outerLine.insert({bar, offset});
                outerEnd = x + right;
            }
        }
    }
    if (band.outerLine.empty())
        return;
    // Room for both lines. Below the staff the outer line is the lower one and gets the offset;
    // above the staff the outer line is on top, so the inner one moves down.
    band.height = 2 * line;
    (group == BandsBelow ? band.outerLineY : band.innerLineY) = line;
}

bool KVBandMap::canShareRow(const BandRecord& a, const BandRecord& b, Host& host)
{
    // A hairpin stops short of the dynamics at its ends, so the two share a line anywhere.
    if ((a.kind == DynamicsBand && b.kind == CrescendoBand) ||
        (a.kind == CrescendoBand && b.kind == DynamicsBand))
        return true;
    // Only bars where both bands have elements can keep them apart. In such a bar a bar-level band
    // tolerates no other.
    for (int bar = host.firstBar(); bar <= host.lastBar(); ++bar) {
        if (!a.offsetsIn(bar) || !b.offsetsIn(bar))
            continue;
        if (a.barLevel || b.barLevel || !offsetsCompatible(bar, a, b, host))
            return false;
    }
    return true;
}

// Tests each offset of first against the drawing offset right after it, if that lies in the same
// bar and belongs to second. With vibratoOnly such a neighbour is already a collision and the
// extents are ignored. Otherwise the extents, centred on their offsets, must not touch: at x 100
// and 130, extents of 30 and 20 reach 115 and 120 and are clear, whereas 40 and 20 both reach 120
// and collide.
bool KVBandMap::clearOfNextOffset(int bar, const std::set<utils::rational>& first,
                                  const std::set<utils::rational>& second, int firstExtent,
                                  int secondExtent, bool vibratoOnly, Host& host)
{
    for (const utils::rational& offset : first) {
        int nextBar = bar;
        utils::rational next = offset;
        if (!host.advanceDrawingOffset(nextBar, next) || nextBar != bar || !second.count(next))
            continue;
        if (vibratoOnly)
            return false;
        if (host.offsetX(bar, offset) + firstExtent / 2 >=
            host.offsetX(bar, next) - secondExtent / 2)
            return false;
    }
    return true;
}

bool KVBandMap::offsetsCompatible(int bar, const BandRecord& a, const BandRecord& b, Host& host)
{
    // Both bands must have offsets in this bar, as canShareRow has checked before calling.
    const std::set<utils::rational>& setA = *a.offsetsIn(bar);
    const std::set<utils::rational>& setB = *b.offsetsIn(bar);
    for (const utils::rational& offset : setA) {
        if (setB.count(offset))
            return false;
    }
    // A vibrato reaches to the next beat.
    if (isVibratoKind(a.kind) && !clearOfNextOffset(bar, setA, setB, 0, 0, true, host))
        return false;
    if (isVibratoKind(b.kind) && !clearOfNextOffset(bar, setB, setA, 0, 0, true, host))
        return false;
    const int extentA = host.laneExtent(a.kind);
    const int extentB = host.laneExtent(b.kind);
    // clearOfNextOffset only looks forwards, so each band takes its turn as the one on the left.
    return clearOfNextOffset(bar, setB, setA, extentB, extentA, false, host) &&
           clearOfNextOffset(bar, setA, setB, extentA, extentB, false, host);
}

void KVBandMap::orderRows(BandKindMap& bands, int group)
{
    // Under the staff the first row stands nearest to it. The marks of the notes stand by their
    // notes: a fermata first, the lyrics lines after every other row.
    const auto rank = [&bands, group](int row) {
        // The rank comes from the lowest kind in the row, and rows are sorted by falling rank, so
        // that row 0 ends up topmost. Over the staff the factor 16 leaves room to tell the ten
        // left-hand lanes apart without reaching the next rank.
        const int kind = rowLowestKind(bands, row);
        if (kind == -1)
            return -1;
        // Over the staff, as under it, the left hand's higher lane stands higher up.
        if (group != BandsBelow)
            return aboveRank(kind) * 16 +
                   (isLeftFingeringKind(kind) ? kind - FingeringLeft1Band : 0);
        if (kind == FermataBand)
            return int(BandKindCount);
        // Subtracting BandKindCount takes the lyrics ranks below zero, behind the other kinds,
        // while the line with the higher kind number still comes first.
        const bool lyrics = kind >= LyricsLine4Band && kind <= LyricsLine0Band;
        return lyrics ? kind - BandKindCount : kind;
    };
    const int rows = rowCount(bands);
    // Starts over after each swap until no row outranks an earlier one. Ranks 3, 9, 5 become 9, 3,
    // 5 and then 9, 5, 3. Equal ranks are not swapped, so the loop ends.
    bool swapped = true;
    while (swapped) {
        swapped = false;
        for (int i = 1; i < rows && !swapped; ++i) {
            for (int j = 0; j < i; ++j) {
                const int lowestI = rank(i);
                const int lowestJ = rank(j);
                if (lowestI != -1 && lowestJ != -1 && lowestI > lowestJ) {
                    swapRows(bands, i, j);
                    swapped = true;
                    break;
                }
            }
        }
    }
    // Stacks the rows without gaps: heights 16, 31 and 16 give y 0, 16 and 47.
    int y = 0;
    for (int row = 0; row < rows; ++row) {
        const int height = rowHeight(bands, row);
        setRowGeometry(bands, row, y, height);
        y += height;
    }
}

int KVBandMap::rowCount(const BandKindMap& bands)
{
    int rows = 0;
    for (const auto& [kind, band] : bands)
        rows = std::max(rows, band.row + 1);
    return rows;
}

int KVBandMap::rowHeight(const BandKindMap& bands, int row)
{
    int height = 0;
    for (const auto& [kind, band] : bands) {
        if (band.row == row)
            height = std::max(height, band.height);
    }
    return height;
}

int KVBandMap::rowLowestKind(const BandKindMap& bands, int row)
{
    // Depends on the map yielding kinds in ascending order, so the first match is the lowest.
    for (const auto& [kind, band] : bands) {
        if (band.row == row)
            return kind;
    }
    return -1;
}

void KVBandMap::swapRows(BandKindMap& bands, int row1, int row2)
{
    for (auto& [kind, band] : bands) {
        // The else matters: a band just moved to row2 must not be moved back by the second test.
        if (band.row == row1)
            band.row = row2;
        else if (band.row == row2)
            band.row = row1;
    }
}

void KVBandMap::setRowGeometry(BandKindMap& bands, int row, int y, int height)
{
    for (auto& [kind, band] : bands) {
        if (band.row == row) {
            band.y = y;
            // Every band of the row takes the height of the tallest one, not its own.
            band.height = height;
        }
    }
}
