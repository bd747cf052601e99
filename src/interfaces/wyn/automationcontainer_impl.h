#pragma once

#include "wyn/automation_impl.h"

#include <atomic>
#include <functional>
#include <vector>

namespace wyn {

// Holds event filters, called on the engine's processing thread when an automation of their
// process type fires. Installing and removing happen on the GUI thread while the audio thread
// may be calling the filters: the filter set is swapped as a whole and the old set is freed only
// once the audio thread has left it (the GUI thread waits at most one rendered block).
class AutomationContainer_impl
{
public:
    using Callback = std::function<void(Automation_impl*, AutomationCallBackState)>;

    AutomationContainer_impl();
    virtual ~AutomationContainer_impl();

    AutomationContainer_impl(const AutomationContainer_impl&) = delete;
    AutomationContainer_impl& operator=(const AutomationContainer_impl&) = delete;

    // Returns the new filter's id (> 0), or 0 when callback is empty. GUI thread.
    int installEventFilter(int processType, Callback callback);
    // Returns false when no such filter exists. GUI thread.
    bool removeEventFilter(int processType, int id);
    // GUI thread.
    bool hasEventFilter(int processType) const;

    // Calls every filter of the automation's type. Audio thread; allocates nothing.
    void dispatch(Automation_impl* automation, AutomationCallBackState state);

private:
    struct Filter
    {
        int id;
        int processType;
        Callback callback;
    };
    using FilterSet = std::vector<Filter>;

    void publish(FilterSet* next);

    std::atomic<FilterSet*> m_filters{nullptr};
    std::atomic<FilterSet*> m_inUse{nullptr};
    int m_nextId = 1;
};

} // namespace wyn
