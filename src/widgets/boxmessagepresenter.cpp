/*
 * Turns message and file dialog descriptions into Qt dialogs. File dialogs and plain messages
 * block until the user answers and return the answer. Notices return at once and are remembered by
 * key, so a second notice under an open key rewrites the box instead of stacking another.
 */
#include "widgets/boxmessagepresenter.h"

namespace {

QMessageBox::Icon boxIcon(MessagePresenter::Icon icon)
{
    switch (icon) {
    case MessagePresenter::Icon::Information:
        return QMessageBox::Information;
    case MessagePresenter::Icon::Warning:
        return QMessageBox::Warning;
    case MessagePresenter::Icon::Critical:
        return QMessageBox::Critical;
    case MessagePresenter::Icon::Question:
        return QMessageBox::Question;
    case MessagePresenter::Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

QString BoxMessagePresenter::presentSaveFileDialog(const FileDialog& dialog)
{
    // The path is empty when the user cancels.
    return QFileDialog::getSaveFileName(dialog.parent, dialog.caption, dialog.directory,
                                        dialog.filter, dialog.selectedFilter, dialog.options);
}

QString BoxMessagePresenter::presentOpenFileDialog(const FileDialog& dialog)
{
    return QFileDialog::getOpenFileName(dialog.parent, dialog.caption, dialog.directory,
                                        dialog.filter, dialog.selectedFilter, dialog.options);
}

QMessageBox::StandardButton BoxMessagePresenter::present(const Message& message)
{
    QMessageBox box(boxIcon(message.icon), message.title, message.text, message.buttons,
                    message.parent);
    box.setDefaultButton(message.defaultButton);
    return QMessageBox::StandardButton(box.exec());
}

void BoxMessagePresenter::presentNotice(const QString& key, const Message& message)
{
    // A new key gets a null pointer here; the reference lets the assignment below update the table
    // in place.
    QPointer<QMessageBox>& box = m_notices[key];
    // An open box takes only the new title and text; its icon and buttons stay those of the first
    // notice.
    if (box && box->isVisible()) {
        box->setWindowTitle(message.title);
        box->setText(message.text);
        return;
    }
    delete box.data();
    box = new QMessageBox(boxIcon(message.icon), message.title, message.text, message.buttons,
                          message.parent);
    box->setDefaultButton(message.defaultButton);
    // Deletion on close resets the guarded pointer to null, which is how a closed notice stops
    // counting as open.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

bool BoxMessagePresenter::isNoticeOpen(const QString& key) const
{
    // value() leaves the table alone, so asking about an unknown key adds no entry.
    const QPointer<QMessageBox> box = m_notices.value(key);
    return box && box->isVisible();
}
