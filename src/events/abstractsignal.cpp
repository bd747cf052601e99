/*
 * Holds the trace switch and the last-sender pointer shared by all signals, and prints the connect
 * and disconnect trace. Since constructing a signal clears the switch, tracing has to be turned on
 * after the signals are created.
 */
#include "events/abstractsignal.h"

#include <iostream>

namespace utils {

bool AbstractSignal::traceEnabled = false;
const void* AbstractSignal::currentSender = nullptr;

AbstractSignal::AbstractSignal()
{
    traceEnabled = false;
}

AbstractSignal::~AbstractSignal() = default;

void AbstractSignal::traceConnect(const std::type_info& event, const std::type_info& receiver,
                                  const void* address)
{
    // std::endl flushes at once, so the line is out before anything later can fail. The type names
    // are implementation-defined and may appear mangled.
    if (traceEnabled)
        std::cout << "[SIGNAL]"
                  << " connecting (" << receiver.name() << " *)" << address << " to signal type "
                  << event.name() << std::endl;
}

void AbstractSignal::traceDisconnect(const std::type_info& event, const std::type_info& receiver,
                                     const void* address)
{
    if (traceEnabled)
        std::cout << "[SIGNAL]"
                  << " disconnecting (" << receiver.name() << " *)" << address
                  << " from signal type " << event.name() << std::endl;
}

} // namespace utils
