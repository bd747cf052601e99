#pragma once

#include <QMap>
#include <QMenu>
#include <QPushButton>

class QAction;
class QActionGroup;

// The transport's speed control: a button showing the relative-tempo coefficient that opens a
// menu of coefficients (0.25 to 2.00) above itself; the chosen one is shown and reported
// (tempoCoeffChosen) for the transport to apply.
class CheckBoxComboBox : public QPushButton
{
    Q_OBJECT
public:
    explicit CheckBoxComboBox(QWidget* parent = nullptr);
    ~CheckBoxComboBox() override;

    QSize sizeHint() const override;
    // Shows a coefficient without applying it; a value that no entry has exactly changes nothing.
    void setTempoCoeff(float coefficient);
    // Shows the speed that plays (the coefficient times what else changes the speed, such as a
    // speed trainer) with two decimals; the menu keeps the chosen coefficient checked.
    void showSpeed(float speed);

    QMenu* menu() { return &m_menu; }
    // The entry with that text, or null.
    QAction* entry(const QString& text) const;

signals:
    // The user chose a coefficient from the menu.
    void tempoCoeffChosen(float coefficient);

protected slots:
    virtual void _openMenu();
    virtual void _onTempoCoeffChanged();

private:
    void showEntry(QAction* entry);

    QMenu m_menu;
    QActionGroup* m_group;
    QMap<QAction*, float> m_coefficients;
};
