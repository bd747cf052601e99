#pragma once

namespace wyn {
class Conductor;
}

// Plays at `coefficient` times the score's tempo (the transport's speed control); 1 switches
// relative tempo off. GUI thread.
void applyRelativeTempo(wyn::Conductor& conductor, float coefficient);
