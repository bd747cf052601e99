#pragma once

#include "widgets/messagepresenter.h"

// Shows each message as a real modal QMessageBox.
class BoxMessagePresenter : public MessagePresenter
{
public:
    QMessageBox::StandardButton present(const Message& message) override;
    QString presentSaveFileDialog(const FileDialog& dialog) override;
    QString presentOpenFileDialog(const FileDialog& dialog) override;
};
