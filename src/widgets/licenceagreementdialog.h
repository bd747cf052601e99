#pragma once

#include <QDialog>

class QPushButton;
class QTextEdit;

// The end-user licence agreement in the user's language, with "Agree" and "Disagree". Read-only
// (as the window's menu opens it) leaves "Disagree" disabled.
class LicenceAgreementDialog : public QDialog
{
    Q_OBJECT
public:
    LicenceAgreementDialog(QWidget* parent, bool readOnly);

    // Shows, raises and runs the dialog modally; true when the user agreed.
    bool showAndExec();

    // "fr" or "de" for a locale name that begins with "fr_" or "de_", else "en".
    static QString languageCode(const QString& localeName);

    QTextEdit* licenceText() const { return m_text; }
    QPushButton* agreeButton() const { return m_agree; }
    QPushButton* disagreeButton() const { return m_disagree; }

private slots:
    void on_agreeButton_clicked();
    void on_disagreeButton_clicked();

private:
    QTextEdit* m_text = nullptr;
    QPushButton* m_agree = nullptr;
    QPushButton* m_disagree = nullptr;
};
