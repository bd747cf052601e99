#pragma once

#include "featurekit/killerfeature.h"

#include <QMap>
#include <QObject>
#include <QTimer>

#include <string>
#include <typeinfo>
#include <utility>

class DocumentView;
class FeatureHost;
class QEvent;

// The main window's registry of feature objects, keyed by class, with the four broadcasts:
// context, active view, refresh (debounced by a 50 ms single-shot timer) and renderer events.
// Features are visited in insertion order. The map values are non-owning: features are owned
// by the window through the Qt parent tree. GUI thread only.
class FeatureRegistry : public QObject
{
    Q_OBJECT
public:
    // `services.host` is required; every feature made by insert() is handed `services`.
    explicit FeatureRegistry(const FeatureServices& services, QObject* parent = nullptr);
    ~FeatureRegistry() override;

    // Creates a T from the registry's services and `arguments`, numbers it in insertion order
    // and enters it under T's type name.
    template <typename T, typename... Arguments>
    T* insert(Arguments&&... arguments)
    {
        // Owned by the window through the Qt parent (see KillerFeature).
        T* f = new T(m_services, std::forward<Arguments>(arguments)...);
        const int id = static_cast<int>(m_idToFeature.size());
        m_nameToId.insert(typeid(T).name(), id);
        m_idToFeature.insert(id, f);
        return f;
    }

    // The feature of class T, or null when none was inserted (or the registry was emptied).
    template <typename T>
    T* feature() const
    {
        auto name = m_nameToId.constFind(typeid(T).name());
        if (name == m_nameToId.constEnd())
            return nullptr;
        return static_cast<T*>(m_idToFeature.value(name.value(), nullptr));
    }

    int count() const { return static_cast<int>(m_idToFeature.size()); }
    QList<KillerFeature*> features() const { return m_idToFeature.values(); }

    // Context broadcast; one started from inside another is ignored.
    void setContext(int context);
    // View broadcast for a change of the active view; then DocumentActive when view is set.
    void changeActiveView(DocumentView* view);
    // Attaches every feature to the host's active view, then broadcasts DocumentActive.
    void attachFeaturesToActiveView();
    // Refresh request: now, or 50 ms after the last of a burst of requests.
    void updateUi(bool immediately = false);
    // Restarts the refresh timer (the window does it after every change of the active view).
    void scheduleRefresh();
    // Drops a pending refresh.
    void cancelRefresh() { m_refreshTimer.stop(); }
    // The refresh broadcast itself.
    void delayedUpdateUi();
    // Event broadcast from the window's event filter; false lets the event go on.
    bool filterEvent(QObject* watched, QEvent* event);
    // Empties the id table (the window closes); names stay, so later lookups yield null.
    void clear();

    bool isRefreshPending() const { return m_refreshTimer.isActive(); }

private:
    FeatureServices m_services;
    FeatureHost* m_host;
    QMap<int, KillerFeature*> m_idToFeature;
    QMap<std::string, int> m_nameToId;
    QTimer m_refreshTimer;
    bool m_broadcasting = false;
};
