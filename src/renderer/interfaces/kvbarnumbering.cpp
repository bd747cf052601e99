#include "renderer/interfaces/kvbarnumbering.h"

#include "kv/mastertrack.h"

int KVBarNumbering::firstNumber(const kv::MasterTrack* master)
{
    return numberOfIndex(master, 0);
}

int KVBarNumbering::numberOfIndex(const kv::MasterTrack* master, int index)
{
    return numberOfIndex(master && master->hasAnacrusis(), index);
}

int KVBarNumbering::indexOfNumber(const kv::MasterTrack* master, int number)
{
    return number - firstNumber(master);
}
