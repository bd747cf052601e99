#pragma once

namespace wyn {

// What an automation filter is told about.
enum AutomationCallBackState
{
    AutomationNone = 0,
    NoteStarts = 1,
    NoteEnds = 2
};

// Base of the automations handed to event filters.
class Automation_impl
{
public:
    virtual ~Automation_impl() = default;
    virtual int type() const = 0;
};

} // namespace wyn
