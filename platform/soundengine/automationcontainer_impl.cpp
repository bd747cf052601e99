#include "wyn/automationcontainer_impl.h"

#include <memory>
#include <thread>

namespace wyn {

AutomationContainer_impl::AutomationContainer_impl() = default;

AutomationContainer_impl::~AutomationContainer_impl()
{
    delete m_filters.exchange(nullptr);
}

void AutomationContainer_impl::publish(FilterSet* next)
{
    FilterSet* old = m_filters.exchange(next);
    // The audio thread announces the set it reads in m_inUse; wait until it has left the old one.
    while (old && m_inUse.load() == old)
        std::this_thread::yield();
    delete old;
}

int AutomationContainer_impl::installEventFilter(int processType, Callback callback)
{
    if (!callback)
        return 0;
    const FilterSet* current = m_filters.load();
    auto next = std::make_unique<FilterSet>(current ? *current : FilterSet());
    const int id = m_nextId++;
    next->push_back({id, processType, std::move(callback)});
    publish(next.release()); // owned by m_filters from here on
    return id;
}

bool AutomationContainer_impl::removeEventFilter(int processType, int id)
{
    const FilterSet* current = m_filters.load();
    if (!current)
        return false;
    auto next = std::make_unique<FilterSet>();
    bool found = false;
    for (const Filter& f : *current) {
        if (f.id == id && f.processType == processType)
            found = true;
        else
            next->push_back(f);
    }
    if (!found)
        return false;
    publish(next->empty() ? nullptr : next.release());
    return true;
}

bool AutomationContainer_impl::hasEventFilter(int processType) const
{
    const FilterSet* current = m_filters.load();
    if (!current)
        return false;
    for (const Filter& f : *current) {
        if (f.processType == processType)
            return true;
    }
    return false;
}

void AutomationContainer_impl::dispatch(Automation_impl* automation, AutomationCallBackState state)
{
    if (!m_filters.load(std::memory_order_relaxed))
        return;
    FilterSet* set = nullptr;
    // Announce the set before using it, and check it is still the current one.
    do {
        set = m_filters.load();
        m_inUse.store(set);
    } while (m_filters.load() != set);
    if (set) {
        const int type = automation->type();
        for (const Filter& f : *set) {
            if (f.processType == type)
                f.callback(automation, state);
        }
    }
    m_inUse.store(nullptr);
}

} // namespace wyn
