/*
 * Builds the form for repeating bars, fills it from the caller's values and hands the answers back
 * through getters. Speeds come in as fractions, sit in the fields as whole percentages and go out
 * as fractions again. The two radio buttons hold the mode, and the speed trainer's button also
 * enables the group with the speed fields. Pressing a button of the box just ends the dialog, so
 * the caller reads the getters afterwards.
 */
#include "widgets/loopdialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>

#include <algorithm>
#include <cmath>

namespace {

QLabel* fieldLabel(const QString& name, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

QLabel* rightLabel(const QString& name, const QString& text, QWidget* parent)
{
    QLabel* label = fieldLabel(name, text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QSpinBox* spinBox(const QString& name, int minimum, int maximum, int value, const QString& tooltip,
                  const QString& suffix, QWidget* parent)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(name);
    // The range has to be set before the value: a new spin box ends at 99, so a starting value of
    // 100 would be cut to 99.
    box->setRange(minimum, maximum);
    box->setValue(value);
    box->setToolTip(tooltip);
    box->setSuffix(suffix);
    return box;
}

} // namespace

LoopDialog::LoopDialog(bool simpleLoop, bool speedTrainer, float from, float to, float step,
                       int laps, bool repeatCountDown, QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    // Creates the fields that the lines below fill, so it has to come first.
    buildForm();
    setWindowModality(Qt::WindowModal);
    m_from->setValue(percentOf(from));
    m_to->setValue(percentOf(to));
    m_step->setValue(percentOf(step));
    m_laps->setValue(laps);
    // The order of these two calls settles the mode. Qt does not let the checked button of an
    // exclusive pair be unchecked, so false here leaves the simple loop chosen. If both are true,
    // checking the speed trainer next unchecks the simple loop.
    m_simpleLoop->setChecked(simpleLoop);
    m_speedTrainerLoop->setChecked(speedTrainer);
    m_repeatedCountdown->setChecked(repeatCountDown);
}

LoopDialog::~LoopDialog() = default;

int LoopDialog::percentOf(float fraction)
{
    // Truncated toward zero in single precision. The fields clamp what is out of their range;
    // a stored value that is no number shows as the minimum.
    const float percent = fraction * 100.0f;
    // Tested before the clamp, which would let a NaN through; converting a NaN to int is
    // undefined.
    if (std::isnan(percent))
        return 0;
    // The wide limits just make the conversion fit an int. An infinite value becomes 1000000,
    // which a speed field then cuts to 1000.
    return static_cast<int>(std::clamp(percent, -1.0e6f, 1.0e6f));
}

LoopDialog::Mode LoopDialog::mode() const
{
    if (m_speedTrainerLoop->isChecked())
        return SpeedTrainer;
    if (m_simpleLoop->isChecked())
        return SimpleLoop;
    return NoLoop;
}

LoopDialog::SpeedTrainerSettings LoopDialog::speedTrainerSettings() const
{
    // The fields are read even while the group is disabled, so these values mean something only
    // when mode() is SpeedTrainer. A field showing 50 gives 0.5.
    return {float(m_from->value()) / 100.0f, float(m_to->value()) / 100.0f,
            float(m_step->value()) / 100.0f, m_laps->value()};
}

bool LoopDialog::isRepeatCountDownChecked() const
{
    return m_repeatedCountdown->isChecked();
}

void LoopDialog::setRangeSelected(bool selected)
{
    // Changes the hint's text alone; no choice is disabled when there is no selection.
    m_rangeHint->setText(selected ? tr("The selected bars are played in a loop.")
                                  : tr("A loop needs a selected range of bars: without one the "
                                       "score plays once. Select bars (click the first one and "
                                       "Shift + click the last, or drag with the mouse), then "
                                       "play."));
}

void LoopDialog::buildForm()
{
    setObjectName(QStringLiteral("LoopDialog"));
    resize(498, 198);
    setWindowTitle(tr("Repeat"));

    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));

    // Both radio buttons have the dialog as parent, which is what makes Qt treat them as
    // exclusive. Checking this one now means that one of the two is chosen from the start.
    m_simpleLoop = new QRadioButton(tr("Simple loop"), this);
    m_simpleLoop->setObjectName(QStringLiteral("simpleLoop"));
    m_simpleLoop->setChecked(true);
    grid->addWidget(m_simpleLoop, 0, 0);

    m_repeatedCountdown = new QCheckBox(tr("Repeat the countdown"), this);
    m_repeatedCountdown->setObjectName(QStringLiteral("repeatedCountdown"));
    grid->addWidget(m_repeatedCountdown, 0, 1);

    m_speedTrainerLoop = new QRadioButton(tr("Speed trainer"), this);
    m_speedTrainerLoop->setObjectName(QStringLiteral("speedTrainerLoop"));
    grid->addWidget(m_speedTrainerLoop, 1, 0);

    m_repeats = new QGroupBox(this);
    m_repeats->setObjectName(QStringLiteral("repeats"));
    m_repeats->setCheckable(false);
    // Matches the speed trainer's unchecked start; the connection at the end of this method takes
    // over from there.
    m_repeats->setEnabled(false);
    auto* row = new QHBoxLayout(m_repeats);
    row->setObjectName(QStringLiteral("horizontalLayout_2"));
    const QString percent = QStringLiteral("%");
    // The minimum of 1 in the speed and step fields keeps a speed or a step of zero from being
    // entered.
    m_from =
        spinBox(QStringLiteral("from"), 1, 1000, 50, tr("Start speed rate"), percent, m_repeats);
    m_to = spinBox(QStringLiteral("to"), 1, 1000, 100, tr("End speed coefficient"), percent,
                   m_repeats);
    m_step = spinBox(QStringLiteral("step"), 1, 1000, 10, tr("Speed step"), percent, m_repeats);
    m_laps = spinBox(QStringLiteral("laps"), 1, 99, 1, tr("Laps number for each speed step"),
                     QStringLiteral("x"), m_repeats);
    row->addWidget(rightLabel(QStringLiteral("label"), tr("From"), m_repeats));
    row->addWidget(m_from);
    row->addWidget(rightLabel(QStringLiteral("label_4"), tr("to"), m_repeats));
    row->addWidget(m_to);
    row->addWidget(rightLabel(QStringLiteral("label_3"), tr("Step"), m_repeats));
    row->addWidget(m_step);
    row->addWidget(fieldLabel(QStringLiteral("label_2"), tr("Repeat"), m_repeats));
    row->addWidget(m_laps);
    grid->addWidget(m_repeats, 2, 0, 1, 2);

    m_rangeHint = new QLabel(this);
    m_rangeHint->setObjectName(QStringLiteral("rangeHint"));
    m_rangeHint->setWordWrap(true);
    grid->addWidget(m_rangeHint, 3, 0, 1, 2);
    // The hint assumes no selection until the owner calls setRangeSelected(true).
    setRangeSelected(false);

    m_buttonBox =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    grid->addWidget(m_buttonBox, 4, 0, 1, 2);

    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The speed fields are editable only while the speed trainer is chosen.
    connect(m_speedTrainerLoop, &QRadioButton::toggled, m_repeats, &QWidget::setEnabled);
}
