/*
 * Keeps a slider and one effect parameter in step in both directions and paints a level meter and
 * an automation button around it. A user's move arrives in sliderChanged(), which writes the
 * parameter and has the effect's views synchronised; reports from the effect arrive in setValue()
 * or viewUpdateNeeded() and move the slider with its signals blocked, so they don't come back as
 * new edits. The widget is attached to the effect's gui object as a view while bound, and must be
 * detached before it is rebound or destroyed. The meter polls: a timer requests repaints, and
 * paintEvent() fetches the levels.
 */
#include "playback/devirozoslidervaluemodifier.h"

#include "effects/devirozoeffect.h"
#include "effects/gui.h"
#include "wyn/soundengine.h"

#include <QAbstractSlider>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLocale>
#include <QPainter>
#include <QTimerEvent>
#include <QToolTip>

#include <cmath>

namespace {

// Milliseconds between two meter repaints.
constexpr int MeterInterval = 100;
// Vertical distance from the first channel's bar to the second's.
constexpr int SecondMeterY = 13;

const QPixmap& meterBar()
{
    static const QPixmap image(
        QStringLiteral(":/DevirozoSliderModifier/icons/kv6/wyn/vu_track.png"));
    return image;
}

const QPixmap& meterBackground()
{
    static const QPixmap image(
        QStringLiteral(":/DevirozoSliderModifier/icons/kv6/wyn/vu_bg_track.png"));
    return image;
}

} // namespace

DevirozoSliderValueModifier::DevirozoSliderValueModifier(DevirozoEffect* effect, int parameter,
                                                         QAbstractSlider* slider,
                                                         const QString& viewName, QWidget* parent)
    : QWidget(parent), m_viewName(viewName), m_parameter(parameter), m_effect(effect),
      m_slider(slider)
{
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(slider);
    layout->addStretch();
    connect(slider, &QAbstractSlider::valueChanged, this,
            &DevirozoSliderValueModifier::sliderChanged);
    // The range has to be set before the first value, because sliderValueFor() scales by the
    // slider's minimum and maximum.
    slider->setRange(0, SliderMaximum);
    slider->setSingleStep(1);
    if (m_effect) {
        slider->setValue(sliderValueFor(m_effect->getParameter(m_parameter)));
        m_effect->gui().attachView(m_viewName, this);
    }
    slider->setEnabled(true);
}

DevirozoSliderValueModifier::~DevirozoSliderValueModifier()
{
    // The gui object would otherwise keep a pointer to a destroyed view. A bound effect must
    // therefore still exist at this point; unbind with setEffect(nullptr, ...) before deleting it
    // earlier.
    if (m_effect)
        m_effect->gui().detachView(this);
}

// Truncates to a whole step: on the range 0 to 200, 0.5 gives 100 and 0.333 gives 66.
int DevirozoSliderValueModifier::sliderValueFor(float parameterValue) const
{
    return m_slider->minimum() +
           int(parameterValue * float(m_slider->maximum() - m_slider->minimum()));
}

void DevirozoSliderValueModifier::setSliderSilently(int value)
{
    // The earlier blocking state is remembered and put back, so a caller that had already blocked
    // the slider's signals finds them still blocked.
    const bool blocked = m_slider->blockSignals(true);
    m_slider->setValue(value);
    m_slider->blockSignals(blocked);
    m_slider->update();
}

void DevirozoSliderValueModifier::setEffect(DevirozoEffect* effect, int parameter)
{
    m_parameter = parameter;
    // Detaching needs the old pointer, so it comes before the new one is stored.
    if (m_effect)
        m_effect->gui().detachView(this);
    m_effect = effect;
    if (!m_effect)
        return;
    m_effect->gui().attachView(m_viewName, this);
    // This can emit valueChanged and so run sliderChanged(), which is why m_effect and m_parameter
    // are both set by now.
    m_slider->setValue(sliderValueFor(m_effect->getParameter(m_parameter)));
    viewUpdateNeeded();
}

void DevirozoSliderValueModifier::setAutomated(bool automated)
{
    m_automated = automated;
    m_slider->setEnabled(!automated);
    update();
}

void DevirozoSliderValueModifier::setMeterVisible(bool visible)
{
    m_meterVisible = visible;
    update();
}

void DevirozoSliderValueModifier::setMeterRunning(bool running)
{
    if (running) {
        // A second start keeps the running timer. Id 0 stands for stopped, which isMeterRunning()
        // and paintEvent() rely on.
        if (m_meterTimer == 0)
            m_meterTimer = startTimer(MeterInterval);
        return;
    }
    if (m_meterTimer != 0)
        killTimer(m_meterTimer);
    m_meterTimer = 0;
}

QString DevirozoSliderValueModifier::toolTipText() const
{
    if (!m_effect)
        return {};
    // The effects library writes its values in the C locale ("-6.0 dB").
    QString value = QString::fromLocal8Bit(m_effect->getParameterText(m_parameter));
    const QString point = QLocale().decimalPoint();
    // Only a point between two digits is replaced, so "-6.0 dB" becomes "-6,0 dB" where the locale
    // uses a comma and other points stay. The bounds keep both neighbours inside the string, even
    // for an empty or very short one.
    for (qsizetype i = 1; i + 1 < value.size(); ++i) {
        if (value.at(i) == QLatin1Char('.') && value.at(i - 1).isDigit() &&
            value.at(i + 1).isDigit())
            value.replace(i, 1, point);
    }
    return QString::fromLocal8Bit(m_effect->getParameterName(m_parameter)) + QLatin1Char(' ') +
           value;
}

float DevirozoSliderValueModifier::meterScale(float level)
{
    // Exactly 0 is taken as no signal. The formula alone would give 1 / 1.4, a bar about 0.71
    // long.
    if (level == 0.0f)
        return 0.0f;
    return std::pow(1.014f, level) / 1.4f;
}

int DevirozoSliderValueModifier::meterBarLength(float level)
{
    const float width = float(meterBar().width());
    // Levels above full scale are cut to the picture's width. With a picture 100 pixels wide,
    // level 10 gives about 0.82 and so 82 pixels.
    return int(std::min(meterScale(level) * width, width));
}

void DevirozoSliderValueModifier::setValue(int parameter, float value)
{
    // Reports about the effect's other parameters are ignored.
    if (m_effect && parameter == m_parameter)
        setSliderSilently(int(value * float(SliderMaximum)));
}

void DevirozoSliderValueModifier::DevirozoEffectDeleted(QObject*) {}

void DevirozoSliderValueModifier::viewUpdateNeeded()
{
    if (m_effect)
        setSliderSilently(int(m_effect->getParameter(m_parameter) * float(SliderMaximum)));
}

void DevirozoSliderValueModifier::sliderChanged(int value)
{
    if (!m_effect)
        return;
    // Slider position 50 sets 0.25. The parameter is written before the views synchronise and
    // before the tooltip is built, as both read it back.
    m_effect->setParameter(m_parameter, float(value) / float(SliderMaximum));
    m_effect->gui().forceViewsSynch();
    QToolTip::showText(mapToGlobal(rect().topRight()), toolTipText(), this);
}

bool DevirozoSliderValueModifier::event(QEvent* event)
{
    // The text is refreshed just before the base class shows it, so a hover displays the current
    // value.
    if (event->type() == QEvent::ToolTip && m_effect)
        setToolTip(toolTipText());
    return QWidget::event(event);
}

void DevirozoSliderValueModifier::enterEvent(QEnterEvent*)
{
    m_hovered = true;
    update();
}

void DevirozoSliderValueModifier::leaveEvent(QEvent*)
{
    m_hovered = false;
    update();
}

void DevirozoSliderValueModifier::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_meterTimer && m_effect)
        update();
}

void DevirozoSliderValueModifier::mousePressEvent(QMouseEvent* event)
{
    // The widget acts as a button only while automated. Otherwise the event is ignored, and Qt
    // offers it to the parent widget.
    if (!m_automated) {
        event->ignore();
        return;
    }
    m_pressed = true;
    event->accept();
    update();
}

void DevirozoSliderValueModifier::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_automated) {
        event->ignore();
        return;
    }
    // A click counts only if it was pressed here and released inside; dragging out before release
    // cancels it.
    if (m_pressed && m_hovered && rect().contains(event->position().toPoint())) {
        // Cleared before the signal, because a directly connected slot runs inside the emit and
        // may open a dialog with its own event loop.
        m_pressed = false;
        event->accept();
        emit showAutomationDialog();
    }
    m_pressed = false;
    update();
}

void DevirozoSliderValueModifier::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_meterVisible) {
        const int x = rect().left() + 5;
        const int y = rect().top();
        int first = 0;
        int second = 0;
        // With the timer stopped, no effect bound or MIDI enabled, both lengths stay 0 and only
        // the empty backgrounds are drawn.
        if (m_meterTimer != 0 && m_effect && !wyn::SoundEngine::getInstance().isMidiEnabled()) {
            float left = 0.0f;
            float right = 0.0f;
            m_effect->rms(left, right);
            first = meterBarLength(left);
            second = meterBarLength(right);
        }
        const QPixmap& bar = meterBar();
        painter.drawPixmap(x, y, meterBackground());
        painter.drawPixmap(x, y + SecondMeterY, meterBackground());
        // The bar is cropped to its length, not squeezed. The test matters because Qt takes a
        // source width of 0 as the whole picture, which would show silence as full level.
        if (first >= 1)
            painter.drawPixmap(x, y, bar, 0, 0, first, bar.height());
        if (second >= 1)
            painter.drawPixmap(x, y + SecondMeterY, bar, 0, 0, second, bar.height());
    }
    // The button is painted last, on top of the meter, and its picture depends on the hover state.
    if (!m_automated)
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    const QString images = QStringLiteral(":/icons/kv6/tracks/");
    if (m_buttonStyle == PanButton)
        painter.drawPixmap(0, 0, QPixmap(images + (m_hovered ? "gv_pan_over.png" : "gv_pan.png")));
    else
        painter.drawPixmap(
            4, 0, QPixmap(images + (m_hovered ? "gv_automations_over.png" : "gv_automations.png")));
}
