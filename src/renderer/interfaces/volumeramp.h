#pragma once

// A volume hairpin of the volume-automation band, from one place of the score to another.
// Positions are in quarter notes from the start of their bar (truncated to whole units when
// drawn).
struct VolumeRamp
{
    int staff = 0;
    int startBar = 0;
    float startPosition = 0.0f;
    int endBar = 0;
    float endPosition = 0.0f;
    // Opens fully at the start (else at three quarters).
    bool fullStart = false;
    // Closes to a point at the end (else to a quarter).
    bool closedEnd = false;
    // Swaps the openings: a decrescendo.
    bool reversed = false;
};
