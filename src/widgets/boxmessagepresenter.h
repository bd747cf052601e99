#pragma once

#include "widgets/messagepresenter.h"

#include <QHash>
#include <QPointer>

// Shows each message as a real modal QMessageBox, and each notice as a QMessageBox that is not
// modal and goes when it is closed (or with its parent).
class BoxMessagePresenter : public MessagePresenter
{
public:
    QMessageBox::StandardButton present(const Message& message) override;
    QString presentSaveFileDialog(const FileDialog& dialog) override;
    QString presentOpenFileDialog(const FileDialog& dialog) override;
    void presentNotice(const QString& key, const Message& message) override;
    bool isNoticeOpen(const QString& key) const override;

private:
    QHash<QString, QPointer<QMessageBox>> m_notices;
};
