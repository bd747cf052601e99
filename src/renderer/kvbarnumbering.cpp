/*
 * Converts between bar indexes and numbers: index 0 is number 0 with an anacrusis, otherwise, or
 * without a master, 1.
 */
#include "renderer/kvbarnumbering.h"

#include "kv/mastertrack.h"

int KVBarNumbering::firstNumber(const kv::MasterTrack* master)
{
    return master && master->hasAnacrusis() ? 0 : 1;
}

int KVBarNumbering::numberOfIndex(const kv::MasterTrack* master, int index)
{
    return index + firstNumber(master);
}

int KVBarNumbering::indexOfNumber(const kv::MasterTrack* master, int number)
{
    return number - firstNumber(master);
}
