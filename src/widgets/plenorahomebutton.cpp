/*
 * Wraps an inner button that carries the whole look: calls are passed inward, and the inner
 * clicked and reload signals are passed outward.
 */
#include "widgets/plenorahomebutton.h"

#include "widgets/plenorahomebuttonprivate.h"

#include <QHBoxLayout>

PlenoraHomeButton::PlenoraHomeButton(QWidget* parent) : QPushButton(parent)
{
    setFlat(true);
    m_d = new PlenoraHomeButtonPrivate(this);
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_d);
    setFixedSize(m_d->size());
    setCheckable(true);
    connect(m_d, &PlenoraHomeButtonPrivate::reloadPlnPageRequested, this,
            &PlenoraHomeButton::reloadPlnPageRequested);
    // Signal to signal, so the argument is the inner one and does not depend on this button's own
    // checked state.
    connect(m_d, &QPushButton::clicked, this, &QPushButton::clicked);
}

void PlenoraHomeButton::setCloseButtonVisible(bool visible)
{
    m_d->setCloseAllowed(visible);
}

void PlenoraHomeButton::repaintInner()
{
    m_d->repaint();
}

void PlenoraHomeButton::setChecked(bool checked)
{
    // Changes only the inner look; the inherited checked state stays as it was.
    m_d->_plnChecked(checked);
}

void PlenoraHomeButton::startLoading()
{
    m_d->startLoading();
}

void PlenoraHomeButton::setProgressBarValue(int percent)
{
    m_d->setProgressBarValue(percent);
}

void PlenoraHomeButton::finishLoading(bool ok)
{
    m_d->finishLoading(ok);
}
