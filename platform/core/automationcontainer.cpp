/*
 * Keeps automations in a map ordered by type, then bar, then position, so the automations of one
 * type form a single run that can be found by binary search. The container owns them and hands out
 * plain pointers, which stay good until the automation is removed. Setting, removing, clearing and
 * bypassing report through changed, where type 0 stands for all types. Inserting or removing bars
 * shifts the automations first and then rebuilds the keys through rekey, without running the
 * callback.
 */
#include "kv/automationcontainer.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace kv {

AutomationContainer::AutomationContainer(std::function<void(int)> changed)
    : m_changed(std::move(changed))
{
}

AutomationContainer::~AutomationContainer() = default;

// firstPlace and lastPlace bracket the run of a type: its stored positions are finite, so they
// sort between the two infinities.
AutomationContainer::Place AutomationContainer::firstPlace(int type)
{
    return {type, std::numeric_limits<int>::min(), -std::numeric_limits<double>::infinity()};
}

AutomationContainer::Place AutomationContainer::lastPlace(int type)
{
    return {type, std::numeric_limits<int>::max(), std::numeric_limits<double>::infinity()};
}

Automation* AutomationContainer::setAutomation(int type, int bar, double position, double value)
{
    // The position test is negated so that NaN is refused too.
    if (bar < 0 || !(position >= 0.0 && position < 1.0) || !std::isfinite(value))
        return nullptr;
    const Place place{type, bar, position};
    auto it = m_items.lower_bound(place);
    Automation* result = nullptr;
    if (it != m_items.end() && it->first == place) {
        result = it->second.get();
        result->setValue(value);
    } else {
        // The lower bound is the successor of the new place, so it serves as an exact hint and
        // saves a second search.
        result =
            m_items
                .emplace_hint(it, place, std::make_unique<Automation>(type, bar, position, value))
                ->second.get();
    }
    changed(type);
    return result;
}

bool AutomationContainer::removeAutomation(int type, int bar, double position)
{
    if (m_items.erase(Place{type, bar, position}) == 0)
        return false;
    changed(type);
    return true;
}

Automation* AutomationContainer::automation(int type, int bar, double position) const
{
    auto it = m_items.find(Place{type, bar, position});
    return it == m_items.end() ? nullptr : it->second.get();
}

// With automations of one type in bars 2 and 5, a query in bar 4 gives the one in bar 2, and a
// query in bar 1 gives null.
Automation* AutomationContainer::activeAutomation(int type, int bar, double position) const
{
    // First automation strictly after the place, then one step back.
    auto it = m_items.upper_bound(Place{type, bar, position});
    if (it == m_items.begin())
        return nullptr;
    --it;
    // The step back can land on the last automation of a lower type.
    return it->first.type == type ? it->second.get() : nullptr;
}

// An automation exactly at the place counts as the next one.
Automation* AutomationContainer::nextAutomation(int type, int bar, double position) const
{
    auto it = m_items.lower_bound(Place{type, bar, position});
    return it != m_items.end() && it->first.type == type ? it->second.get() : nullptr;
}

std::vector<Automation*> AutomationContainer::automations(int firstBar, int lastBar, int type) const
{
    std::vector<Automation*> result;
    if (firstBar > lastBar)
        return result;
    const auto collect = [&](int t) {
        // Stored positions are at least 0, so -1.0 sorts before everything in firstBar.
        for (auto it = m_items.lower_bound(Place{t, firstBar, -1.0});
             it != m_items.end() && it->first.type == t && it->first.bar <= lastBar; ++it)
            result.push_back(it->second.get());
    };
    if (type != 0) {
        collect(type);
        return result;
    }
    // Type by type, skipping from the end of one type to the next.
    for (auto it = m_items.begin(); it != m_items.end();) {
        const int t = it->first.type;
        collect(t);
        it = m_items.upper_bound(lastPlace(t));
    }
    return result;
}

int AutomationContainer::count(int type) const
{
    if (type == 0)
        return int(m_items.size());
    return int(
        std::distance(m_items.lower_bound(firstPlace(type)), m_items.upper_bound(lastPlace(type))));
}

bool AutomationContainer::hasMoreThanOneAutomation(int type) const
{
    auto it = m_items.lower_bound(firstPlace(type));
    if (it == m_items.end() || it->first.type != type)
        return false;
    ++it;
    return it != m_items.end() && it->first.type == type;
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

// Inserting 2 bars at 3 moves bar 3 to 5 and leaves bar 2 alone; inserting at 0 moves bar 1 but
// not bar 0.
void AutomationContainer::barsInserted(int first, int count)
{
    // Automations at the start of the score stay there.
    for (auto& item : m_items) {
        Automation& a = *item.second;
        if (a.index() > first || (a.index() == first && first > 0))
            a.setIndex(a.index() + count);
    }
    rekey();
}

void AutomationContainer::barsRemoved(int first, int count)
{
    const int last = first + count - 1;
    // Erasing must come before shifting: removing bars 2 to 4 moves bar 5 to 2, where this test
    // would then delete it.
    std::erase_if(m_items, [&](const auto& item) {
        return item.second->index() >= first && item.second->index() <= last;
    });
    for (auto& item : m_items) {
        Automation& a = *item.second;
        if (a.index() > last)
            a.setIndex(a.index() - count);
    }
    rekey();
}

void AutomationContainer::rekey()
{
    // The shifts move every automation of a type past the same bars, so the order holds and each
    // one goes in at the end in constant time.
    Map rekeyed;
    for (auto& item : m_items) {
        // The old keys still hold the bars from before the shift, so the place is read from the
        // automation itself, before its pointer is moved away.
        const Place place{item.second->type(), item.second->index(), item.second->position()};
        rekeyed.emplace_hint(rekeyed.end(), place, std::move(item.second));
    }
    m_items = std::move(rekeyed);
}

void AutomationContainer::changed(int type)
{
    if (m_changed)
        m_changed(type);
}

} // namespace kv
