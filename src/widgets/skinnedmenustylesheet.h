#pragma once

#include <QString>

// Style of the pop-up menus of the transport bar's controls (speed, display mode, zoom): white
// text on dark grey, a white border, a translucent highlight.
extern const QString SkinnedMenuStyleSheet;
