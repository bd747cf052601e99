#pragma once

class ImageSink;

// Icons of the window's actions (menus, tool buttons, the display-mode button). They are
// drawn in colour with a dark outline so they read on light menus and on the dark skin.
class ActionIcons
{
public:
    static void render(ImageSink& sink);
};
