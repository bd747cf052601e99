#pragma once

#include <QApplication>
#include <QWidget>

// The visible top-level dialog of type D, or null: the dialog a command opened modally, seen
// from a timer that runs inside its event loop.
template <typename D>
D* shownDialog()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<D*>(widget); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}
