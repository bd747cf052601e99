#include "renderer/staves/notationbeatlayout.h"

namespace {

// Built by the static initialisers, before main runs; destroyed at exit.
const NotationBeatLayout startupEmpty;

} // namespace

const NotationBeatLayout& emptyLayout()
{
    static const NotationBeatLayout empty;
    return empty;
}

const NotationBeatLayout& startupEmptyLayout()
{
    return startupEmpty;
}
