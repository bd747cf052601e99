#pragma once

class ImageSink;

// The top strip of the window: its background, the document tabs and their close boxes, the
// full-screen button, the online-library buttons and the shared hover and combo pictures.
class WindowBarImages
{
public:
    static void render(ImageSink& sink);
};
