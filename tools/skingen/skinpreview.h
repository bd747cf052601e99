#pragma once

#include <QImage>

class ImageSink;

// A mock-up of the window's strips (top bar with tabs, transport bar, tracks panel, status
// bar) assembled from the generated pictures the way the widgets draw them, so the look can
// be judged in context.
class SkinPreview
{
public:
    static QImage render(const ImageSink& sink);
};
