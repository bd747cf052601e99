#pragma once

#include <QDialog>

class CustomComboBox;
class QDialogButtonBox;
class QRadioButton;
class QSpinBox;

// Asks for a bar to go to, either by its number or by one of the score's sections. It
// remembers only which of the two was used, in "Dialogs/Goto/State", written when the dialog is
// destroyed. Add the sections before restoreState() so that the section choice is offered.
// Window-modal; GUI thread only.
class GotoDialog : public QDialog
{
    Q_OBJECT
public:
    static const QString StateKey;

    explicit GotoDialog(QWidget* parent = nullptr);
    // Stores whether the bar number was chosen.
    ~GotoDialog() override;

    // Range of the bar number.
    void setMinimum(int minimum);
    void setMaximum(int maximum);
    // Appends a section entry that leads to `bar` (a bar number as the user sees it).
    void addSection(const QString& text, int bar);
    // Offers the section choice when there are sections and checks the choice used last time;
    // without sections the bar number is checked whatever was stored.
    void restoreState();
    // Shows the bar number and, when a section starts at that bar, selects that section.
    void setBar(int bar);
    // The bar number entered, or the bar of the chosen section.
    int selectedBar() const;

    QRadioButton* barRadioButton() const { return m_barRadioButton; }
    QSpinBox* barSpinBox() const { return m_barSpinBox; }
    QRadioButton* sectionRadioButton() const { return m_sectionRadioButton; }
    CustomComboBox* sectionComboBox() const { return m_sectionComboBox; }

public slots:
    // Enables the bar number (checked) or the section list (unchecked) and gives it the focus.
    void barToggled(bool checked);

private:
    QRadioButton* m_barRadioButton;
    QSpinBox* m_barSpinBox;
    QRadioButton* m_sectionRadioButton;
    CustomComboBox* m_sectionComboBox;
    QDialogButtonBox* m_buttonBox;
};
