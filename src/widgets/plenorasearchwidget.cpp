/*
 * Turns Return into a goSearch signal with the field's current text, even when empty.
 */
#include "widgets/plenorasearchwidget.h"

PlenoraSearchWidget::PlenoraSearchWidget(QWidget* parent) : QLineEdit(parent)
{
    setFixedWidth(110);
    connect(this, &QLineEdit::returnPressed, this, &PlenoraSearchWidget::searchRequested);
}

void PlenoraSearchWidget::searchRequested()
{
    emit goSearch(text());
}
