#include "kv/automationcontainer.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace kv {

namespace {

auto key(const Automation& a)
{
    return std::make_tuple(a.type(), a.index(), a.position());
}

} // namespace

AutomationContainer::AutomationContainer(std::function<void(int)> changed)
    : m_changed(std::move(changed))
{
}

AutomationContainer::~AutomationContainer() = default;

AutomationContainer::List::const_iterator AutomationContainer::lowerBound(int type, int bar,
                                                                          double position) const
{
    const auto wanted = std::make_tuple(type, bar, position);
    return std::lower_bound(
        m_items.begin(), m_items.end(), wanted,
        [](const std::unique_ptr<Automation>& a, const auto& k) { return key(*a) < k; });
}

Automation* AutomationContainer::setAutomation(int type, int bar, double position, double value)
{
    if (bar < 0 || !(position >= 0.0 && position < 1.0) || !std::isfinite(value))
        return nullptr;
    auto it = lowerBound(type, bar, position);
    Automation* result = nullptr;
    if (it != m_items.end() && key(**it) == std::make_tuple(type, bar, position)) {
        result = it->get();
        result->setValue(value);
    } else {
        auto pos = m_items.begin() + (it - m_items.cbegin());
        result =
            m_items.insert(pos, std::make_unique<Automation>(type, bar, position, value))->get();
    }
    changed(type);
    return result;
}

bool AutomationContainer::removeAutomation(int type, int bar, double position)
{
    auto it = lowerBound(type, bar, position);
    if (it == m_items.end() || key(**it) != std::make_tuple(type, bar, position))
        return false;
    m_items.erase(it);
    changed(type);
    return true;
}

Automation* AutomationContainer::automation(int type, int bar, double position) const
{
    auto it = lowerBound(type, bar, position);
    if (it == m_items.end() || key(**it) != std::make_tuple(type, bar, position))
        return nullptr;
    return it->get();
}

Automation* AutomationContainer::activeAutomation(int type, int bar, double position) const
{
    // First automation strictly after the place, then one step back.
    const auto wanted = std::make_tuple(type, bar, position);
    auto it = std::upper_bound(
        m_items.begin(), m_items.end(), wanted,
        [](const auto& k, const std::unique_ptr<Automation>& a) { return k < key(*a); });
    if (it == m_items.begin())
        return nullptr;
    --it;
    return (*it)->type() == type ? it->get() : nullptr;
}

std::vector<Automation*> AutomationContainer::automations(int firstBar, int lastBar, int type) const
{
    std::vector<Automation*> result;
    for (const auto& a : m_items) {
        if ((type == 0 || a->type() == type) && a->index() >= firstBar && a->index() <= lastBar)
            result.push_back(a.get());
    }
    return result;
}

int AutomationContainer::count(int type) const
{
    if (type == 0)
        return int(m_items.size());
    return int(std::count_if(m_items.begin(), m_items.end(),
                             [type](const auto& a) { return a->type() == type; }));
}

void AutomationContainer::setTypeBypassed(int type, bool bypassed)
{
    if (bypassed == isTypeBypassed(type))
        return;
    if (bypassed)
        m_bypassed.insert(type);
    else
        m_bypassed.erase(type);
    changed(type);
}

void AutomationContainer::clear()
{
    if (m_items.empty())
        return;
    m_items.clear();
    changed(0);
}

void AutomationContainer::barsInserted(int first, int count)
{
    // Automations at the start of the score stay there.
    for (auto& a : m_items) {
        if (a->index() > first || (a->index() == first && first > 0))
            a->setIndex(a->index() + count);
    }
}

void AutomationContainer::barsRemoved(int first, int count)
{
    const int last = first + count - 1;
    std::erase_if(m_items,
                  [&](const auto& a) { return a->index() >= first && a->index() <= last; });
    for (auto& a : m_items) {
        if (a->index() > last)
            a->setIndex(a->index() - count);
    }
}

void AutomationContainer::changed(int type)
{
    if (m_changed)
        m_changed(type);
}

} // namespace kv
