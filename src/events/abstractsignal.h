#pragma once

#include <typeinfo>

namespace utils {

// Common base of the typed score-event signals. Signals are deleted through this base.
// The bus takes no lock: connect, disconnect and emit only on the GUI thread.
class AbstractSignal
{
public:
    AbstractSignal();
    virtual ~AbstractSignal();
    AbstractSignal(const AbstractSignal&) = delete;
    AbstractSignal& operator=(const AbstractSignal&) = delete;

    // While true, an emit calls no slot.
    bool blocked = false;

    // Switch of the connect and disconnect trace lines (standard output); every new signal
    // turns it off again.
    static bool traceEnabled;
    // The sender passed to the most recent emit of any signal.
    static const void* currentSender;

    static void traceConnect(const std::type_info& event, const std::type_info& receiver,
                             const void* address);
    static void traceDisconnect(const std::type_info& event, const std::type_info& receiver,
                                const void* address);
};

} // namespace utils
