#pragma once

#include "kv/automation.h"

#include <compare>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace kv {

// Automations of the master track or of one track, ordered by type, bar and position. Owns
// them. The owner passes a callback that announces each change. Adding, finding and removing one
// automation costs O(log n) whatever the order they come in; a range costs O(log n) plus its size.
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
    // The first automation at or after this place, or null.
    Automation* nextAutomation(int type, int bar, double position) const;
    // Every automation of bars first..last (any type when type is 0), in order.
    std::vector<Automation*> automations(int firstBar, int lastBar, int type = 0) const;
    int count(int type = 0) const;
    bool hasMoreThanOneAutomation(int type) const;
    bool isTypeBypassed(int type) const { return m_bypassed.count(type) != 0; }
    void setTypeBypassed(int type, bool bypassed);
    void clear();

    // Keep the bar indices in step with inserted and removed bars.
    void barsInserted(int first, int count);
    void barsRemoved(int first, int count);

private:
    struct Place
    {
        int type;
        int bar;
        double position;
        auto operator<=>(const Place&) const = default;
    };
    using Map = std::map<Place, std::unique_ptr<Automation>>;
    // The places before and after every automation of a type.
    static Place firstPlace(int type);
    static Place lastPlace(int type);
    // Makes the keys follow the automations' bar indices after a shift that keeps their order.
    void rekey();
    void changed(int type);

    Map m_items;
    std::set<int> m_bypassed;
    std::function<void(int)> m_changed;
};

} // namespace kv
