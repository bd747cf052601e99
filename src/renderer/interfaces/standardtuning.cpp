/*
 * Compares a pitch with kv's standard tuning after range checks; a negative table value is
 * excluded before the unsigned comparison.
 */
#include "renderer/interfaces/standardtuning.h"

#include "kv/guitartuning.h"

bool isStandardTuning(unsigned stringCount, unsigned stringIndex, unsigned pitch)
{
    if (stringCount < 4 || stringCount > 8 || stringIndex >= stringCount)
        return false;
    const int standard = kv::GuitarTuning::standard(int(stringCount)).tuning(int(stringIndex));
    return standard >= 0 && unsigned(standard) == pitch;
}
