#pragma once

#include "kv/automation.h"

#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace kv {

// Automations of the master track or of one track, ordered by type, bar and position. Owns
// them. The owner passes a callback that announces each change.
class AutomationContainer
{
public:
    explicit AutomationContainer(std::function<void(int type)> changed = {});
    ~AutomationContainer();
    AutomationContainer(const AutomationContainer&) = delete;
    AutomationContainer& operator=(const AutomationContainer&) = delete;

    // Adds or replaces the automation of the same type at the same place; returns it. Refuses
    // (null) a negative bar, a position outside [0, 1) or a non-finite value.
    Automation* setAutomation(int type, int bar, double position, double value);
    bool removeAutomation(int type, int bar, double position);
    // The automation exactly at this place, or null.
    Automation* automation(int type, int bar, double position) const;
    // The automation in effect at this place: the last one at or before it, or null.
    Automation* activeAutomation(int type, int bar, double position) const;
    // Every automation of bars first..last (any type when type is 0), in order.
    std::vector<Automation*> automations(int firstBar, int lastBar, int type = 0) const;
    int count(int type = 0) const;
    bool hasMoreThanOneAutomation(int type) const { return count(type) > 1; }
    bool isTypeBypassed(int type) const { return m_bypassed.count(type) != 0; }
    void setTypeBypassed(int type, bool bypassed);
    void clear();

    // Keep the bar indices in step with inserted and removed bars.
    void barsInserted(int first, int count);
    void barsRemoved(int first, int count);

private:
    using List = std::vector<std::unique_ptr<Automation>>;
    List::const_iterator lowerBound(int type, int bar, double position) const;
    void changed(int type);

    List m_items;
    std::set<int> m_bypassed;
    std::function<void(int)> m_changed;
};

} // namespace kv
