/*
 * Builds one style sheet text for horizontal and vertical scroll bars from pictures in the
 * program's resources. Two helpers supply the repeated parts, one opening a background picture and
 * one writing a complete arrow rule, and the builder appends the rules in sequence. The text is
 * computed once, during static initialisation, and is constant from then on.
 */
#include "playback/tracksscrollbarstylesheet.h"

namespace {

// Leaves the url parenthesis open: whatever a caller appends must begin with the closing
// parenthesis and a semicolon, or the rule is malformed.
QString image(const char* name)
{
    return QStringLiteral("background-image: url(:/style/icons/scrolls/") + QLatin1String(name);
}

// Unlike image(), returns a whole rule with its brace closed; `position` names the edge of the
// bar, such as bottom, where the arrow sits.
QString arrow(const char* selector, const char* name, const char* position)
{
    return QLatin1String(selector) +
           QStringLiteral(" {border: 0px solid #424242;margin:0px;padding:0px;image: "
                          "url(:/style/icons/scrolls/") +
           QLatin1String(name) + QStringLiteral(");subcontrol-position: ") +
           QLatin1String(position) + QStringLiteral(";subcontrol-origin: margin;}");
}

// The tracks panel's scroll bars: picture handles and arrows in the panel's colours.
QString buildStyleSheet()
{
    QString sheet;
    sheet += QStringLiteral("QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal "
                            "{border : 0px solid #B3B7C0;margin:0px;padding:0px;}");
    sheet += QStringLiteral("QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical "
                            "{border : 0px solid #B3B7C0;margin:0px;padding:0px;}");
    sheet += QStringLiteral("QScrollBar::handle:vertical {") + image("scroll_v_handle.png") +
             QStringLiteral(");background-repeat:repeat-y;background-position:center center;"
                            "border : 1px solid #343333;border-left:1px solid #888888;"
                            "border-radius: 6px;margin:0px 1px 0px 1px;padding:0px;}");
    sheet += QStringLiteral("QScrollBar::handle:horizontal {") + image("scroll_h_handle.png") +
             QStringLiteral(");background-repeat:repeat-x;background-position:center center;"
                            "border: 1px solid #343333;border-top:1px solid #888888;"
                            "border-radius: 6px;margin:1px 0px 1px 0px;padding:0px;}");
    sheet += QStringLiteral(
        "QScrollBar::handle:vertical:hover {}QScrollBar::handle:horizontal:hover {}");
    // The margins of 16 pixels above and 15 below reserve room for the two arrows, so the handle
    // does not run over them.
    sheet += QStringLiteral("QScrollBar:vertical {") + image("scroll_bg_v.png") +
             QStringLiteral(");background-repeat:repeat-y;background-position:center center;"
                            "border : 0px solid #B3B7C0;padding:0px;margin: 16px 0px 15px 0px;"
                            "width: 16px;}");
    sheet += QStringLiteral("QScrollBar:horizontal {") + image("scroll_bg_h.png") +
             QStringLiteral(");background-repeat:repeat-x;background-position:center center;"
                            "border: 0px solid #888888;padding:0px;margin: 0px 16px 0px 16px;"
                            "height: 16px;}");
    sheet += arrow("QScrollBar::add-line:vertical", "scroll_arrow_down.png", "bottom");
    sheet += arrow("QScrollBar::add-line:horizontal", "scroll_arrow_right.png", "right");
    sheet += arrow("QScrollBar::sub-line:vertical", "scroll_arrow_up.png", "top");
    sheet += arrow("QScrollBar::sub-line:horizontal", "scroll_arrow_left.png", "left");
    // Two states times four arrows give eight rules.
    for (const char* state : {":hover", ":pressed"}) {
        for (const char* line :
             {"QScrollBar::add-line:vertical", "QScrollBar::add-line:horizontal",
              "QScrollBar::sub-line:vertical", "QScrollBar::sub-line:horizontal"})
            sheet += QLatin1String(line) + QLatin1String(state) +
                     QStringLiteral(" {background: #E4E4E4;}");
    }
    return sheet;
}

} // namespace

// Static objects in other source files must not read this in their constructors: the order of
// initialisation between files is not fixed, so the string could still be unbuilt.
const QString tracksScrollBarStyleSheet = buildStyleSheet();
