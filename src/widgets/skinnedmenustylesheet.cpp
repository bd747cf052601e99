/*
 * Holds the style sheet text for QMenu and its items, icons, separators and indicators.
 */
#include "widgets/skinnedmenustylesheet.h"

// Items have a transparent border of one pixel, so selecting one only recolours it and the text
// does not shift.
const QString SkinnedMenuStyleSheet = QStringLiteral(
    "QMenu { background-color: #4B4D4C; border: 1px solid white; margin: 0px; }\n"
    "QMenu::item { color: white; padding: 2px 25px 2px 20px; border: 1px solid transparent; }\n"
    "QMenu::item:selected { border-color: rgba(150, 150, 150, 150); "
    "background: rgba(100, 100, 100, 150); }\n"
    "QMenu::icon:checked { background: gray; border: 1px inset gray; position: absolute; "
    "top: 1px; right: 1px; bottom: 1px; left: 1px; }\n"
    "QMenu::separator { height: 1px; background: lightgray; margin-left: 4px; "
    "margin-right: 4px; }\n"
    "QMenu::indicator { width: 13px; height: 13px; }");
