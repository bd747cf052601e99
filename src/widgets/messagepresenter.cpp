/*
 * Supplies the parts of the presenter that need no window: the convenience calls, the rule for an
 * unanswered box and a silent presenter. information, warning, critical and question pack their
 * arguments into a Message and pass it to the virtual present(), so a subclass handles them all in
 * one place. The silent presenter answers present() through escapeButton().
 */
#include "widgets/messagepresenter.h"

namespace {

// Answers at once without showing anything, so code that asks a question carries on as if the user
// had dismissed it.
class SilentPresenter : public MessagePresenter
{
public:
    QMessageBox::StandardButton present(const Message& message) override
    {
        return escapeButton(message.buttons);
    }
    // An empty name is what a cancelled dialog returns, so callers need no special case.
    QString presentSaveFileDialog(const FileDialog&) override { return {}; }
    QString presentOpenFileDialog(const FileDialog&) override { return {}; }
    void presentNotice(const QString&, const Message&) override {}
    bool isNoticeOpen(const QString&) const override { return false; }
};

} // namespace

MessagePresenter::~MessagePresenter() = default;

MessagePresenter& MessagePresenter::none()
{
    // Made on the first call and kept until the program ends; callers get a reference and must not
    // delete it.
    static SilentPresenter silent;
    return silent;
}

QMessageBox::StandardButton MessagePresenter::escapeButton(QMessageBox::StandardButtons buttons)
{
    // The order of this list decides, not the order of the buttons: Ok with Cancel gives Cancel,
    // Yes with No gives No. Ok comes last, so it is the answer when none of the others is offered.
    // A box with Yes alone gives NoButton.
    for (auto escape : {QMessageBox::Cancel, QMessageBox::Abort, QMessageBox::No,
                        QMessageBox::Close, QMessageBox::Ok}) {
        if (buttons.testFlag(escape))
            return escape;
    }
    return QMessageBox::NoButton;
}

QMessageBox::StandardButton MessagePresenter::information(QWidget* parent, const QString& title,
                                                          const QString& text,
                                                          QMessageBox::StandardButtons buttons,
                                                          QMessageBox::StandardButton defaultButton)
{
    // The values follow the field order of Message. Title and text have the same type, so swapping
    // them would still compile.
    return present({Icon::Information, parent, title, text, buttons, defaultButton});
}

QMessageBox::StandardButton MessagePresenter::warning(QWidget* parent, const QString& title,
                                                      const QString& text,
                                                      QMessageBox::StandardButtons buttons,
                                                      QMessageBox::StandardButton defaultButton)
{
    return present({Icon::Warning, parent, title, text, buttons, defaultButton});
}

QMessageBox::StandardButton MessagePresenter::critical(QWidget* parent, const QString& title,
                                                       const QString& text,
                                                       QMessageBox::StandardButtons buttons,
                                                       QMessageBox::StandardButton defaultButton)
{
    return present({Icon::Critical, parent, title, text, buttons, defaultButton});
}

QMessageBox::StandardButton MessagePresenter::question(QWidget* parent, const QString& title,
                                                       const QString& text,
                                                       QMessageBox::StandardButtons buttons,
                                                       QMessageBox::StandardButton defaultButton)
{
    // With the default Yes and No buttons the silent presenter returns No, so a caller that acts
    // on Yes does nothing.
    return present({Icon::Question, parent, title, text, buttons, defaultButton});
}
