#pragma once

#include <QDialog>

class QCheckBox;
class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class QSpinBox;

// Asks how the transport repeats the selected bars: a simple loop, or a speed trainer that
// plays the loop from a start speed to an end speed in steps, a number of laps at each speed;
// and whether the count-in is played again before every lap. Speeds are fractions of the
// score's tempo, shown in percent. The dialog only asks: its owner stores and applies the
// answer. GUI thread.
class LoopDialog : public QDialog
{
    Q_OBJECT
public:
    enum Mode
    {
        NoLoop = 0,
        SimpleLoop = 1,
        SpeedTrainer = 2,
    };

    struct SpeedTrainerSettings
    {
        float from = 0.5f;
        float to = 1.0f;
        float step = 0.1f;
        int laps = 1;
    };

    // Each value is clamped to its field's range (1 to 1000 %, 1 to 99 laps). The two modes
    // exclude each other: with both false the simple loop stays chosen, with both true the
    // speed trainer wins.
    LoopDialog(bool simpleLoop, bool speedTrainer, float from, float to, float step, int laps,
               bool repeatCountDown, QWidget* parent = nullptr,
               Qt::WindowFlags flags = Qt::WindowFlags());
    ~LoopDialog() override;

    Mode mode() const;
    // Tells the user whether a range of bars is selected: only a range plays in a loop.
    void setRangeSelected(bool selected);
    // The speeds as fractions (the percentages / 100) and the laps at each speed.
    SpeedTrainerSettings speedTrainerSettings() const;
    bool isRepeatCountDownChecked() const;

    // A fraction as the dialog shows it: 0.5 → 50, 1.25 → 125 (truncated, not rounded).
    static int percentOf(float fraction);

private:
    void buildForm();

    QRadioButton* m_simpleLoop = nullptr;
    QCheckBox* m_repeatedCountdown = nullptr;
    QRadioButton* m_speedTrainerLoop = nullptr;
    QGroupBox* m_repeats = nullptr;
    QSpinBox* m_from = nullptr;
    QSpinBox* m_to = nullptr;
    QSpinBox* m_step = nullptr;
    QSpinBox* m_laps = nullptr;
    QDialogButtonBox* m_buttonBox = nullptr;
    QLabel* m_rangeHint = nullptr;
};
