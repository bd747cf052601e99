#include "playback/tracksscrollbarstylesheet.h"

namespace {

// Thin dark bars in the colours of the tracks panel.
QString buildStyleSheet()
{
    return QStringLiteral(
        "QScrollBar:vertical {background: #3a3a3a; width: 10px; margin: 0;}"
        "QScrollBar::handle:vertical {background: #7a7a7a; border-radius: 4px; min-height: 20px;"
        " margin: 1px;}"
        "QScrollBar:horizontal {background: #3a3a3a; height: 10px; margin: 0;}"
        "QScrollBar::handle:horizontal {background: #7a7a7a; border-radius: 4px; min-width: 20px;"
        " margin: 1px;}"
        "QScrollBar::add-line, QScrollBar::sub-line {width: 0; height: 0;}"
        "QScrollBar::add-page, QScrollBar::sub-page {background: none;}");
}

} // namespace

const QString tracksScrollBarStyleSheet = buildStyleSheet();
