#pragma once

class ImageSink;

// The transport bar at the bottom of the window: its background, the framed row of
// playback buttons, the loop and speed-trainer buttons, metronome, count-in, the
// single/multi-track switch and the light display pills (zoom, display mode, tempo, track).
class TransportImages
{
public:
    static void render(ImageSink& sink);
};
