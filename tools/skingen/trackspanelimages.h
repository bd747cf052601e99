#pragma once

class ImageSink;

// The tracks panel (rows, mixer controls, bar overview, tool bar and footer, master row),
// the pan and fallback knob film strips, the effect meters and the status-bar icons.
class TracksPanelImages
{
public:
    static void render(ImageSink& sink);
};
