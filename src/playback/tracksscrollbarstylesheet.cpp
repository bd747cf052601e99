#include "playback/tracksscrollbarstylesheet.h"

namespace {

QString buildStyleSheet()
{
    const QString images = QStringLiteral(":/tracks/icons/kv6/tracks/");
    return QStringLiteral(
               "QScrollBar:vertical {background: #3a3a3a; width: 12px; margin: 12px 0 12px 0;}"
               "QScrollBar::handle:vertical {border-image: url(%1scroll_v_handle.png) 4 0 4 0;"
               " min-height: 20px;}"
               "QScrollBar::add-line:vertical {image: url(%1scroll_down.png); height: 12px;"
               " subcontrol-position: bottom; subcontrol-origin: margin;}"
               "QScrollBar::sub-line:vertical {image: url(%1scroll_up.png); height: 12px;"
               " subcontrol-position: top; subcontrol-origin: margin;}"
               "QScrollBar:horizontal {background: #3a3a3a; height: 12px; margin: 0 12px 0 12px;}"
               "QScrollBar::handle:horizontal {border-image: url(%1scroll_h_handle.png) 0 4 0 4;"
               " min-width: 20px;}"
               "QScrollBar::add-line:horizontal {image: url(%1scroll_right.png); width: 12px;"
               " subcontrol-position: right; subcontrol-origin: margin;}"
               "QScrollBar::sub-line:horizontal {image: url(%1scroll_left.png); width: 12px;"
               " subcontrol-position: left; subcontrol-origin: margin;}")
        .arg(images);
}

} // namespace

const QString tracksScrollBarStyleSheet = buildStyleSheet();
