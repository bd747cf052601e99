/*
 * Stacks two full-size tab pictures, two small buttons and a progress line in one fixed-size
 * widget and chooses which of them show. Clicks on the closed tab and on the close button are sent
 * on as this button's own clicked signal. That signal drives _plnChecked, the one place that
 * applies the shown state to all the children. The permission to close is kept apart from that
 * state, and the close button needs both.
 */
#include "widgets/plenorahomebuttonprivate.h"

#include "widgets/myprogressbar.h"

#include <QCoreApplication>
#include <QSignalBlocker>

namespace {

// Builds one rule for each state from picture names; a null pressed name leaves that rule out.
QString imageStyle(const char* normal, const char* hover, const char* pressed = nullptr)
{
    auto rule = [](const char* selector, const char* image) {
        return QStringLiteral("%1{  %2background-image: url(:/icons/Plenora/%3.png);  "
                              "background-repeat: no-repeat;}")
            .arg(QLatin1String(selector),
                 QLatin1String(selector) == QLatin1String("QPushButton")
                     ? QStringLiteral("border : none;  ")
                     : QString(),
                 QLatin1String(image));
    };
    // Order matters: a held button under the mouse matches both hover and pressed, and of equal
    // rules the later one wins.
    QString style = rule("QPushButton", normal) + rule("QPushButton:hover", hover);
    if (pressed)
        style += rule("QPushButton:pressed", pressed);
    return style;
}

} // namespace

PlenoraHomeButtonPrivate::PlenoraHomeButtonPrivate(QWidget* parent) : QPushButton(parent)
{
    setCheckable(true);
    setFlat(true);
    setFixedSize(180, 23);
    setToolTip(QCoreApplication::translate("PlenoraFeature", "Browse the Plenora library."));

    m_opened = new QPushButton(this);
    m_opened->setObjectName(QStringLiteral("openedTab"));
    m_opened->setGeometry(0, 0, 180, 23);
    // The clicks of this tab are not connected, so pressing it while it is shown leaves the state
    // alone.
    m_opened->setStyleSheet(imageStyle("TabButton_opened", "TabButton_hover"));

    m_closed = new QPushButton(this);
    m_closed->setObjectName(QStringLiteral("closedTab"));
    // It is unchecked whenever it shows, so a click toggles it and sends true.
    m_closed->setCheckable(true);
    m_closed->setGeometry(0, 0, 180, 23);
    m_closed->setStyleSheet(imageStyle("TabButton_closed", "TabButton_hover"));
    connect(m_closed, &QPushButton::clicked, this, &QPushButton::clicked);

    m_reload = new QPushButton(this);
    m_reload->setObjectName(QStringLiteral("reloadButton"));
    m_reload->setFlat(false);
    m_reload->setGeometry(5, 5, 12, 12);
    m_reload->setStyleSheet(
        imageStyle("TabButtonReloadbtn", "TabButtonReloadbtn_hover", "TabButtonReloadbtn_pressed"));
    connect(m_reload, &QPushButton::clicked, this,
            &PlenoraHomeButtonPrivate::reloadPlnPageRequested);

    m_close = new QPushButton(this);
    m_close->setObjectName(QStringLiteral("closeButton"));
    m_close->setFlat(true);
    // It is checked whenever it shows, so a click toggles it and sends false.
    m_close->setCheckable(true);
    m_close->setGeometry(166, 6, 8, 10);
    m_close->setStyleSheet(
        imageStyle("TabButtonClosebtn", "TabButtonClosebtn_hover", "TabButtonClosebtn_pressed"));
    connect(m_close, &QPushButton::clicked, this, &QPushButton::clicked);

    m_progress = new MyProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progressBar"));
    m_progress->setGeometry(1, 20, 178, 3);

    // Connected before the constructor returns, so the look has changed by the time slots
    // connected from outside run.
    connect(this, &QPushButton::clicked, this, &PlenoraHomeButtonPrivate::_plnChecked);
    _plnChecked(false);
}

void PlenoraHomeButtonPrivate::setCloseAllowed(bool allowed)
{
    m_closeAllowed = allowed;
    // While the closed look shows, the permission is only stored; _plnChecked uses it at the next
    // opening.
    m_close->setVisible(allowed && m_shownChecked);
}

void PlenoraHomeButtonPrivate::startLoading()
{
    m_progress->setValue(0);
}

void PlenoraHomeButtonPrivate::setProgressBarValue(int percent)
{
    m_progress->setValue(percent);
}

void PlenoraHomeButtonPrivate::finishLoading(bool ok)
{
    Q_UNUSED(ok);
    // The line is emptied whether loading succeeded or not.
    m_progress->setValue(0);
}

void PlenoraHomeButtonPrivate::setChecked(bool checked)
{
    _plnChecked(checked);
}

void PlenoraHomeButtonPrivate::_plnChecked(bool checked)
{
    m_shownChecked = checked;
    m_closed->setVisible(!checked);
    {
        const QSignalBlocker block(m_closed);
        // Keeps the toggle in step with the look, so that the next click sends the right value;
        // the blocker holds back the toggled signal.
        m_closed->setChecked(checked);
    }
    m_opened->setVisible(checked);
    m_close->setVisible(checked && m_closeAllowed);
    {
        const QSignalBlocker block(m_close);
        m_close->setChecked(checked);
    }
    // The small widgets lie inside the area of the tab pictures and must stay above them.
    m_close->raise();
    m_reload->setVisible(checked);
    m_reload->raise();
    m_progress->setVisible(checked);
    m_progress->raise();
}
