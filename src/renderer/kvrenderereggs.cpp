#include "renderer/glwidget.h"
#include "renderer/interfaces/kvpainter.h"
#include "renderer/kvrenderer.h"
#include "renderer/kvrendererimpl.h"

#include <QKeyEvent>
#include <QPainter>

namespace {

// The hidden sequence, typed with Ctrl, Shift and Alt held.
constexpr int eggSequence[] = {Qt::Key_E, Qt::Key_G, Qt::Key_G};
// How many keys of the sequence were typed in a row, shared by every view.
int eggKeysTyped = 0;

} // namespace

void KVRendererImpl::eggAnimationKey(QKeyEvent* event)
{
    constexpr Qt::KeyboardModifiers held =
        Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier;
    if ((event->modifiers() & held) != held)
        return;
    const int key = event->key();
    const bool letterOrDigit =
        (key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9);
    if (!letterOrDigit)
        return;
    if (key != eggSequence[eggKeysTyped]) {
        // A wrong key may still begin the sequence again.
        eggKeysTyped = key == eggSequence[0] ? 1 : 0;
        return;
    }
    if (++eggKeysTyped < int(std::size(eggSequence)))
        return;
    eggKeysTyped = 0;
    toggleEggAnimation();
}

void KVRendererImpl::toggleEggAnimation()
{
    if (m_animationShown) {
        closeEggAnimation();
        scheduleRepaint();
        return;
    }
    if (!m_widget || m_widget->size().isEmpty())
        return;
    QPixmap snapshot(m_widget->size());
    {
        QPainter painter(&snapshot);
        painter.drawPixmap(0, 0, m_backgroundPixmap);
        if (m_scoreView) {
            KVPainter kvPainter(&painter, m_zoom, 96, true, m_printing);
            paintPageContent(&kvPainter, mapToScene(m_widget->rect()));
        }
    }
    // Without OpenGL the sequence does nothing.
    if (!showEggAnimation(snapshot, m_widget))
        return;
    m_backBufferValid = false;
    m_animationShown = true;
}

void KVRendererImpl::closeEggAnimation()
{
    if (!m_animationShown)
        return;
    // Another view may have replaced the animation with its own: leave that one alone.
    const GLWidget* animation = eggAnimationWidget();
    if (animation && animation->parentWidget() == m_widget)
        destroyEggAnimation();
    m_animationShown = false;
}

bool KVRendererImpl::paintEggAnimation()
{
    if (!m_animationShown)
        return false;
    const GLWidget* animation = eggAnimationWidget();
    if (!animation || animation->parentWidget() != m_widget) {
        m_animationShown = false;
        return false;
    }
    placeEggAnimation(m_widget);
    if (eggAnimationClicked()) {
        closeEggAnimation();
        scheduleRepaint();
    }
    return true;
}
