#pragma once

#include "events/signal.h"

#include <array>
#include <climits>
#include <cstddef>
#include <map>
#include <memory>

// Qt's keyword macros "emit" and "slots" would erase the bus's member names: they are switched
// off inside this header. Code that includes Qt headers calls emitEvent(), which does the same.
#pragma push_macro("emit")
#pragma push_macro("slots")
#undef emit
#undef slots

namespace utils {

// Table of event signals, one entry per event id (the event type's `Id`, 0..N-1). An entry is
// created at the first connection to its type and is owned by the container from then on.
template <std::size_t N>
class SignalContainer
{
public:
    SignalContainer() = default;
    SignalContainer(const SignalContainer&) = delete;
    SignalContainer& operator=(const SignalContainer&) = delete;

    template <typename E, typename R>
    void connect(R* receiver)
    {
        auto& entry = m_signals[index<E>()];
        if (!entry)
            entry = std::make_unique<Signal<E>>();
        static_cast<Signal<E>*>(entry.get())->connect(receiver, priority(receiver));
    }

    template <typename E, typename R>
    void disconnect(R* receiver)
    {
        if (Signal<E>* s = signal<E>())
            s->disconnect(receiver);
    }

    template <typename E>
    void emit(const void* sender, const E& event)
    {
        if (Signal<E>* s = signal<E>())
            s->emit(sender, event);
    }

    template <typename E>
    void emitEvent(const void* sender, const E& event)
    {
        emit(sender, event);
    }

    // The signal of E, or null while nobody has connected to E.
    template <typename E>
    Signal<E>* signal() const
    {
        return static_cast<Signal<E>*>(m_signals[index<E>()].get());
    }

    AbstractSignal* entry(std::size_t id) const { return id < N ? m_signals[id].get() : nullptr; }

    // Registered priority of a receiver; receivers without one come last (INT_MAX).
    template <typename R>
    static int priority(const R* receiver)
    {
        auto it = priorityMap.find(receiverKeyOf(receiver));
        return it == priorityMap.end() ? INT_MAX : it->second;
    }

    // Process-wide; filled by the score core library.
    inline static std::map<ReceiverKey, int> priorityMap;

private:
    template <typename E>
    static constexpr std::size_t index()
    {
        static_assert(E::Id >= 0 && static_cast<std::size_t>(E::Id) < N, "event id out of range");
        return static_cast<std::size_t>(E::Id);
    }

    std::array<std::unique_ptr<AbstractSignal>, N> m_signals{};
};

} // namespace utils

#pragma pop_macro("slots")
#pragma pop_macro("emit")
