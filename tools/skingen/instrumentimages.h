#pragma once

class ImageSink;

// Pictures of the instrument panel and the track dialog: one piano octave, the fretboards
// for 4 to 8 strings and the short-drone board, the left-handed switch and the staves preview.
class InstrumentImages
{
public:
    static void render(ImageSink& sink);
};
