/*
 * Treats every coefficient other than exactly 1 as relative tempo.
 */
#include "playback/relativetempo.h"

#include "wyn/conductor.h"

void applyRelativeTempo(wyn::Conductor& conductor, float coefficient)
{
    conductor.enableRelativeTempo(coefficient != 1.0f);
    conductor.setTempoCoeff(coefficient);
}
