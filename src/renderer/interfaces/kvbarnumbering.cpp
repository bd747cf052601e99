/*
 * Converts between bar indices and the numbers shown for them. The other methods go through
 * numberOfIndex, so a number set on a bar wins in each of them.
 */
#include "renderer/interfaces/kvbarnumbering.h"

#include "kv/attributeids.h"
#include "kv/masterbar.h"
#include "kv/mastertrack.h"

namespace {

bool isCounted(const kv::MasterBar* bar)
{
    return !bar || bar->attribute(kv::attr::MasterBarUncounted, utils::Variant(0)).getInt() == 0;
}

} // namespace

int KVBarNumbering::firstNumber(const kv::MasterTrack* master)
{
    return numberOfIndex(master, 0);
}

int KVBarNumbering::numberOfIndex(const kv::MasterTrack* master, int index)
{
    const kv::MasterBar* bar = master ? master->masterBar(index) : nullptr;
    if (bar && bar->hasAttribute(kv::attr::MasterBarNumber))
        return bar->attribute(kv::attr::MasterBarNumber).getInt();
    // Without a master track the anacrusis test is false, so index 4 gives 5.
    return numberOfIndex(master && master->hasAnacrusis(), index);
}

bool KVBarNumbering::isNumberShown(const kv::MasterTrack* master, int index)
{
    return numberOfIndex(master, index) != 0 &&
           isCounted(master ? master->masterBar(index) : nullptr);
}

int KVBarNumbering::indexOfNumber(const kv::MasterTrack* master, int number)
{
    const int count = master ? master->masterBarCount() : 0;
    for (int index = 0; index < count; ++index) {
        if (numberOfIndex(master, index) == number && isCounted(master->masterBar(index)))
            return index;
    }
    // Undoes the count from bar 0: number 12 with a bar 0 numbered 10 gives 2. The result can lie
    // outside the score, even below 0.
    return number - firstNumber(master);
}
