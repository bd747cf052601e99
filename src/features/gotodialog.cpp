/*
 * Builds the dialog in code and lets two exclusive radio buttons decide which input counts. The
 * bar button's toggled signal runs barToggled(), which moves enabling and focus, and selectedBar()
 * reads the same button. Set the range and add the sections first, then call restoreState() and
 * setBar().
 */
#include "features/gotodialog.h"

#include "os/usersettings.h"
#include "widgets/customcombobox.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QRadioButton>
#include <QSpacerItem>
#include <QSpinBox>

const QString GotoDialog::StateKey = QStringLiteral("Dialogs/Goto/State");

GotoDialog::GotoDialog(QWidget* parent)
    : QDialog(parent), m_barRadioButton(new QRadioButton(this)), m_barSpinBox(new QSpinBox(this)),
      m_sectionRadioButton(new QRadioButton(this)), m_sectionComboBox(new CustomComboBox(this)),
      m_buttonBox(new QDialogButtonBox(this))
{
    setObjectName(QStringLiteral("GotoDialog"));
    resize(215, 93);
    setWindowTitle(tr("Go to Bar/Section"));

    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSizeConstraint(QLayout::SetFixedSize);

    m_barRadioButton->setObjectName(QStringLiteral("barRadioButton"));
    m_barRadioButton->setText(tr("Go to Bar:"));
    m_barRadioButton->setCheckable(true);
    grid->addWidget(m_barRadioButton, 0, 0);
    m_barSpinBox->setObjectName(QStringLiteral("barSpinBox"));
    grid->addWidget(m_barSpinBox, 0, 1);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 2);

    m_sectionRadioButton->setObjectName(QStringLiteral("sectionRadioButton"));
    m_sectionRadioButton->setText(tr("Go to Section:"));
    m_sectionRadioButton->setCheckable(true);
    grid->addWidget(m_sectionRadioButton, 1, 0);
    m_sectionComboBox->setObjectName(QStringLiteral("sectionComboBox"));
    m_sectionComboBox->setMinimumWidth(100);
    grid->addWidget(m_sectionComboBox, 1, 1, 1, 2);

    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    m_buttonBox->setOrientation(Qt::Horizontal);
    m_buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    grid->addWidget(m_buttonBox, 2, 0, 1, 3);

    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_barRadioButton, &QRadioButton::toggled, this, &GotoDialog::barToggled);

    setWindowModality(Qt::WindowModal);
    // The section choice stays off until restoreState() finds that sections were added.
    m_sectionRadioButton->setEnabled(false);
    m_sectionComboBox->setEnabled(false);
}

GotoDialog::~GotoDialog()
{
    // The child widgets still exist here, as QObject deletes them only after this body. The choice
    // is stored however the dialog was closed, Cancel included.
    userSettings().setValue(StateKey, m_barRadioButton->isChecked());
}

void GotoDialog::setMinimum(int minimum)
{
    m_barSpinBox->setMinimum(minimum);
}

void GotoDialog::setMaximum(int maximum)
{
    m_barSpinBox->setMaximum(maximum);
}

void GotoDialog::addSection(const QString& text, int bar)
{
    m_sectionComboBox->addItem(text, bar);
}

void GotoDialog::restoreState()
{
    const bool hasSections = m_sectionComboBox->count() > 0;
    m_sectionRadioButton->setEnabled(hasSections);
    const bool byNumber = !hasSections || boolSetting(userSettings(), StateKey, true);
    // The two buttons share a parent and so exclude each other: checking one unchecks the other.
    m_barRadioButton->setChecked(byNumber);
    m_sectionRadioButton->setChecked(!byNumber);
    // Called directly because toggled is sent only on a change: a bar button that was unchecked
    // and stays so sends nothing, and the fields would keep their old state.
    barToggled(byNumber);
}

void GotoDialog::setBar(int bar)
{
    // The spin box clamps the value to its range, so the range must be set before. With Qt's
    // default maximum of 99, bar 120 would show as 99.
    m_barSpinBox->setValue(bar);
    // Gives the first entry for that bar, or -1 when no section starts there; the selected section
    // then stays as it is.
    const int entry = m_sectionComboBox->findData(bar);
    if (entry >= 0)
        m_sectionComboBox->setCurrentIndex(entry);
}

int GotoDialog::selectedBar() const
{
    if (m_barRadioButton->isChecked())
        return m_barSpinBox->value();
    // With no section selected the data is invalid and reads as 0.
    return int(m_sectionComboBox->currentData().toUInt());
}

void GotoDialog::barToggled(bool checked)
{
    m_barSpinBox->setEnabled(checked);
    m_sectionComboBox->setEnabled(!checked);
    if (checked) {
        m_barSpinBox->setFocus();
        m_barSpinBox->selectAll();
    } else {
        m_sectionComboBox->setFocus();
    }
}
