#pragma once

class ImageSink;

// The larger pictures: application icon, splash, about box background, the report
// dialog's logo and the information page icon.
class ArtworkImages
{
public:
    static void render(ImageSink& sink);
};
