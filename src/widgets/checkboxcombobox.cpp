/*
 * Builds the tempo button and its menu from one table of choices and keeps the checked entry, the
 * menu's default entry and the button text in step. A choice in the menu updates the text and is
 * then reported by signal, while a coefficient set from code is only shown. The speed display
 * changes the text alone, so the text can differ from the checked entry.
 */
#include "widgets/checkboxcombobox.h"

#include "widgets/skinnedmenustylesheet.h"

#include <QActionGroup>

namespace {

const char kStyle[] =
    "QPushButton { border: none; color: rgb(60,60,60); "
    "background-image: url(:/barre_bas/icons/kv6/barre_bas/tempo_relatif.png); "
    "background-repeat: no-repeat; padding-right: 7px; text-align: center; }\n"
    "QPushButton:hover { border: none; color: rgb(90,90,90); "
    "background-image: url(:/barre_bas/icons/kv6/barre_bas/tempo_relatif.png); }\n"
    "QPushButton:pressed { "
    "background-image: url(:/barre_bas/icons/kv6/barre_bas/tempo_relatif_pushed.png); }";

struct Choice
{
    const char* text;
    float coefficient;
};

// Quarter steps are exact in binary floating point, so the equality test in setTempoCoeff can find
// them.
constexpr Choice kChoices[] = {{"0.25", 0.25f}, {"0.50", 0.5f}, {"0.75", 0.75f}, {"1.00", 1.0f},
                               {"1.25", 1.25f}, {"1.50", 1.5f}, {"1.75", 1.75f}, {"2.00", 2.0f}};

} // namespace

CheckBoxComboBox::CheckBoxComboBox(QWidget* parent)
    : QPushButton(parent), m_group(new QActionGroup(this))
{
    setStyleSheet(QLatin1String(kStyle));
    setFixedSize(59, 19);
    setObjectName(QStringLiteral("relativeTempo"));
    setFocusPolicy(Qt::NoFocus);
    m_menu.setStyleSheet(SkinnedMenuStyleSheet);
    m_menu.setFocusPolicy(Qt::NoFocus);
    // Checking one entry unchecks the others, so no code here has to clear the old one.
    m_group->setExclusive(true);
    for (const Choice& choice : kChoices) {
        QAction* action = m_menu.addAction(QLatin1String(choice.text));
        action->setCheckable(true);
        m_group->addAction(action);
        m_coefficients.insert(action, choice.coefficient);
        connect(action, &QAction::triggered, this, &CheckBoxComboBox::_onTempoCoeffChanged);
    }
    // The text must match a table entry exactly, because the result is used without a null test.
    QAction* normal = entry(QStringLiteral("1.00"));
    normal->setChecked(true);
    showEntry(normal);
    // Queued: the menu opens after the click has been fully handled.
    connect(this, &QPushButton::clicked, this, &CheckBoxComboBox::_openMenu, Qt::QueuedConnection);
}

CheckBoxComboBox::~CheckBoxComboBox() = default;

QSize CheckBoxComboBox::sizeHint() const
{
    return {59, 19};
}

QAction* CheckBoxComboBox::entry(const QString& text) const
{
    for (QAction* action : m_menu.actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

void CheckBoxComboBox::showEntry(QAction* entry)
{
    m_menu.setDefaultAction(entry);
    setText(entry->text());
}

void CheckBoxComboBox::setTempoCoeff(float coefficient)
{
    for (auto it = m_coefficients.cbegin(); it != m_coefficients.cend(); ++it) {
        if (it.value() == coefficient) {
            // setChecked does not emit triggered, so tempoCoeffChosen is not sent from here.
            it.key()->setChecked(true);
            showEntry(it.key());
            return;
        }
    }
}

void CheckBoxComboBox::showSpeed(float speed)
{
    // A speed of 0.9 reads "0.90", matching the width of the menu texts.
    setText(QString::number(double(speed), 'f', 2));
}

void CheckBoxComboBox::_openMenu()
{
    // The menu opens upward: its bottom edge on the button's bottom edge.
    const QPoint topLeft = mapToGlobal(QPoint(0, 0));
    // The size hint is used because the menu may not have been laid out before it is first shown.
    const int menuHeight = m_menu.sizeHint().height();
    // With the button's top at 500, its height 19 and a menu of 180, the menu starts at 339 and
    // ends at 519. The call returns when the menu closes.
    m_menu.exec(QPoint(topLeft.x(), topLeft.y() + height() - menuHeight));
}

void CheckBoxComboBox::_onTempoCoeffChanged()
{
    // The sender is null when the slot is called directly instead of through a signal; nothing
    // happens then.
    auto* action = qobject_cast<QAction*>(sender());
    if (!action)
        return;
    showEntry(action);
    emit tempoCoeffChosen(m_coefficients.value(action, 1.0f));
}
