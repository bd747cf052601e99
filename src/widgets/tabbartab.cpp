/*
 * Fills a tab's text, font and colour; data stays invalid until set.
 */
#include "widgets/tabbartab.h"

TabBarTab::TabBarTab(const QString& text, const QFont& font, const QColor& colour)
    : text(text), font(font), colour(colour)
{
}
