#pragma once

class ImageSink;

// The skinned scroll bars: the sliced pictures of the painted scroll bar and the pictures
// of the tracks panel's style-sheet scroll bars.
class ScrollBarImages
{
public:
    static void render(ImageSink& sink);
};
