/*
 * Keeps a list of named views and calls methods on them by name through Qt's meta-object system.
 * Destroyed views read as null and are dropped before the list is next used for attaching or
 * broadcasting. Direct connections run each call before invokeMethod returns.
 */
#include "effects/gui.h"

#include <algorithm>

namespace devirozo {

Gui::Gui(QObject* parent) : QObject(parent) {}

Gui::~Gui()
{
    // Views must let go of the pointer during this call, as the object is gone soon after.
    for (const View& v : m_views) {
        if (v.object)
            QMetaObject::invokeMethod(v.object.data(), "DevirozoEffectDeleted",
                                      Qt::DirectConnection, Q_ARG(QObject*, this));
    }
}

void Gui::attachView(const QString& viewName, QObject* view)
{
    if (!view)
        return;
    dropDeadViews();
    // Attaching a known view again only renames it, so no view gets an update twice.
    for (View& v : m_views) {
        if (v.object == view) {
            v.name = viewName;
            return;
        }
    }
    m_views.push_back({viewName, view});
}

void Gui::detachView(QObject* view)
{
    std::erase_if(m_views, [view](const View& v) { return !v.object || v.object == view; });
}

void Gui::forceViewsSynch()
{
    dropDeadViews();
    const std::vector<View> views = m_views; // a view may detach itself while being told
    for (const View& v : views) {
        if (v.object)
            QMetaObject::invokeMethod(v.object.data(), "viewUpdateNeeded", Qt::DirectConnection);
    }
}

void Gui::broadcastValue(int parameter, float value)
{
    dropDeadViews();
    const std::vector<View> views = m_views;
    // Iterates a copy, since a view may attach or detach during the call; the null test catches
    // one destroyed meanwhile.
    for (const View& v : views) {
        if (v.object)
            QMetaObject::invokeMethod(v.object.data(), "setValue", Qt::DirectConnection,
                                      Q_ARG(int, parameter), Q_ARG(float, value));
    }
}

int Gui::viewCount() const
{
    return static_cast<int>(std::count_if(m_views.begin(), m_views.end(),
                                          [](const View& v) { return !v.object.isNull(); }));
}

QObject* Gui::view(const QString& viewName) const
{
    // Names need not be unique; the earliest attached match wins.
    for (const View& v : m_views) {
        if (v.name == viewName && v.object)
            return v.object.data();
    }
    return nullptr;
}

void Gui::dropDeadViews()
{
    std::erase_if(m_views, [](const View& v) { return v.object.isNull(); });
}

} // namespace devirozo
