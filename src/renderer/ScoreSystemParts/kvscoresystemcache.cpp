/*
 * Flattens the computed horizontal layout of one bar into a list of ints and rebuilds it from
 * there at a new start position. Positions are stored relative to the bar's first offset, which is
 * what allows the bar to be placed elsewhere. Saving and reading must keep exactly the same order
 * of fields and of staff renderers, since nothing in the list labels its values. Reading appends
 * to the offset lists shared by the whole system, so bars have to be read in the order of their
 * slots.
 */
#include "renderer/ScoreSystemParts/kvscoresystem.h"

#include "renderer/staves/kvstaffrenderer.h"

// The layout cache of a bar: the offset count, six ints per offset (numerator, denominator,
// lead, left, x from the first offset, width), the content width from the first offset, the
// rhythm room of each offset and the ink after the last beat, then each staff renderer's own
// part.

bool KVScoreSystem::saveBarLayout(int bar, QVector<int>& cache) const
{
    // Cleared before the checks, so a refused save leaves an empty cache, which readBarLayout
    // rejects.
    cache.clear();
    if (!containsBar(bar) || size_t(barSlot(bar)) >= m_offsetSets.size())
        return false;
    const std::set<utils::rational>& set = m_offsetSets[size_t(barSlot(bar))];
    const int first = firstOffsetSpacing(bar);
    // With a first offset at 40, an offset at 100 is stored as 60; read back with start 55 it
    // lands at 115.
    const int base = set.empty() ? 0 : m_offsetSpacings[size_t(first)].x;
    cache.append(int(set.size()));
    int i = first;
    // The set runs in ascending order, and the spacing records lie in that same order from first
    // on.
    for (const utils::rational& offset : set) {
        const OffsetSpacing& s = m_offsetSpacings[size_t(i++)];
        cache << offset.numerator() << offset.denominator() << s.lead << s.left << s.x - base
              << s.width;
    }
    cache.append(barLayout(bar).naturalWidth - base);
    for (int k = first; k < i; ++k)
        cache.append(m_offsetSpacings[size_t(k)].rhythm);
    cache.append(barLayout(bar).tailInk);
    const kv::Bar* modelBar = m_staves.isEmpty() ? nullptr : barOf(m_firstStaff, bar);
    for (KVStaffRenderer* staffRenderer : m_staffRenderers)
        staffRenderer->saveBarLayout(modelBar, cache);
    return true;
}

// The distance from the bar's content start to its first offset: 10 for an offset at 40 and a
// start at 30. A bar without a stored layout gives 0.
int KVScoreSystem::savedLayoutOrigin(int bar) const
{
    if (!containsBar(bar) || size_t(barSlot(bar)) >= m_offsetSets.size() ||
        size_t(barSlot(bar)) >= m_bars.size())
        return 0;
    const int base = m_offsetSets[size_t(barSlot(bar))].empty()
                         ? 0
                         : m_offsetSpacings[size_t(firstOffsetSpacing(bar))].x;
    return base - contentStart(bar, barLayout(bar).signatureSpacing);
}

bool KVScoreSystem::readBarLayout(int bar, const QVector<int>& cache, int start, BarLayout& layout)
{
    if (cache.isEmpty())
        return false;
    const int count = cache[0];
    // Three single values plus seven per offset, so two offsets need at least 17 ints. The 64-bit
    // product keeps a huge count from overflowing.
    if (count < 0 || qint64(cache.size()) < 3 + 7 * qint64(count))
        return false;
    int position = 1;
    std::set<utils::rational> offsets;
    std::vector<OffsetSpacing> records;
    records.reserve(size_t(count));
    for (int i = 0; i < count; ++i, position += 6) {
        if (cache[position + 1] == 0)
            return false;
        offsets.insert(utils::rational(cache[position], cache[position + 1]));
        OffsetSpacing record;
        record.lead = cache[position + 2];
        record.left = cache[position + 3];
        record.x = start + cache[position + 4];
        record.width = cache[position + 5];
        records.push_back(record);
    }
    // The set drops duplicate offsets, which would leave more records than offsets and shift the
    // lookups of later bars.
    if (offsets.size() != records.size())
        return false;
    const int contentWidth = cache[position++];
    for (OffsetSpacing& record : records)
        record.rhythm = cache[position++];
    layout.tailInk = cache[position++];
    layout.naturalWidth = start + contentWidth;
    // Shared lists are touched only after every check has passed, so a refused cache leaves them
    // unchanged.
    m_offsetSpacings.insert(m_offsetSpacings.end(), records.begin(), records.end());
    const kv::Bar* modelBar = m_staves.isEmpty() ? nullptr : barOf(m_firstStaff, bar);
    for (KVStaffRenderer* staffRenderer : m_staffRenderers)
        staffRenderer->restoreBarLayout(modelBar, cache, position);
    m_offsetSets.push_back(std::move(offsets));
    return true;
}
