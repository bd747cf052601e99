#pragma once

#include <QDialog>

// The licence agreement. Read-only shows it with a Close button; otherwise Accept and Decline.
class LicenceAgreementDialog : public QDialog
{
    Q_OBJECT
public:
    LicenceAgreementDialog(QWidget* parent, bool readOnly);

    // Shows the dialog modally; returns the dialog's result.
    int showAndExec();
};
