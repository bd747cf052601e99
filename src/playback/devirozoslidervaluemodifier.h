#pragma once

#include <QString>
#include <QWidget>

class DevirozoEffect;
class QAbstractSlider;

// Binds a mixer slider to one normalised parameter of an effect: moving the slider sets the
// parameter in the sound engine at once, and a change reported by the effect's editor moves the
// slider without setting the parameter again (slider value = parameter x 200). It can draw a
// two-channel level meter behind the slider and, while the parameter is automated, an automation
// button over it. GUI thread only; the effect's parameters and levels are atomics the audio
// thread reads and writes.
class DevirozoSliderValueModifier : public QWidget
{
    Q_OBJECT
public:
    static constexpr int SliderMaximum = 200;
    enum ButtonStyle
    {
        VolumeButton = 0,
        PanButton = 1,
    };

    // Takes `slider` as a child; `effect` may be null (unbound).
    DevirozoSliderValueModifier(DevirozoEffect* effect, int parameter, QAbstractSlider* slider,
                                const QString& viewName, QWidget* parent = nullptr);
    ~DevirozoSliderValueModifier() override;

    // Rebinds to `effect` (null unbinds) and `parameter`; the slider takes the parameter's value.
    void setEffect(DevirozoEffect* effect, int parameter);
    DevirozoEffect* effect() const { return m_effect; }
    int parameter() const { return m_parameter; }
    QAbstractSlider* slider() const { return m_slider; }

    // An automated parameter disables the slider and shows the automation button.
    void setAutomated(bool automated);
    bool isAutomated() const { return m_automated; }
    void setButtonStyle(int style) { m_buttonStyle = style; }
    void setMeterVisible(bool visible);
    // Runs (true) or stops the meter's 100 ms repaint.
    void setMeterRunning(bool running);
    bool isMeterRunning() const { return m_meterTimer != 0; }
    // "<parameter name> <value text>", empty while unbound.
    QString toolTipText() const;
    // Length fraction of a meter bar for an effect level (1 at about 24.2).
    static float meterScale(float level);
    // Bar lengths in pixels for the two levels, within the meter picture's width.
    static int meterBarLength(float level);

signals:
    void showAutomationDialog();

public slots:
    // The effect's editor reports a parameter's new value.
    void setValue(int parameter, float value);
    void DevirozoEffectDeleted(QObject* gui);
    // The effect's editor asks its views to re-read the parameters.
    void viewUpdateNeeded();
    void sliderChanged(int value);

protected:
    bool event(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The parameter's value on the slider's scale.
    int sliderValueFor(float parameterValue) const;
    void setSliderSilently(int value);

    bool m_automated = false;
    int m_buttonStyle = VolumeButton;
    bool m_pressed = false;
    bool m_hovered = false;
    bool m_meterVisible = false;
    int m_meterTimer = 0;
    QString m_viewName;
    int m_parameter;
    DevirozoEffect* m_effect = nullptr;
    QAbstractSlider* m_slider;
};
