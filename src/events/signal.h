#pragma once

#include "events/abstractsignal.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <typeinfo>

// Qt's keyword macros "emit" and "slots" would erase the bus's member names: they are switched
// off inside this header. Code that includes Qt headers calls emitEvent(), which does the same.
#pragma push_macro("emit")
#pragma push_macro("slots")
#undef emit
#undef slots

namespace utils {

// Key under which a receiver is connected, disconnected and given a priority: its address.
using ReceiverKey = std::uintptr_t;

template <typename R>
ReceiverKey receiverKeyOf(const R* receiver)
{
    return reinterpret_cast<ReceiverKey>(static_cast<const void*>(receiver));
}

// Typed signal of one event type E. Slots are called in ascending priority, and in connection
// order among equal priorities. A receiver handles E through `void onEvent(const E&)`.
//
// Connections and disconnections made while the signal emits are held back and applied when the
// outermost emit ends, so a slot may connect, disconnect or emit this signal again safely.
// A receiver disconnected during an emit is still called by that emit if its slot comes later:
// a receiver must therefore never be deleted from inside an emit that may still reach it.
template <typename E>
class Signal : public AbstractSignal
{
public:
    class AbstractSlot
    {
    public:
        explicit AbstractSlot(ReceiverKey key) : m_receiverKey(key) {}
        virtual ~AbstractSlot() = default;
        virtual void invoke(const E& event) const = 0;
        virtual const std::type_info& receiverType() const = 0;
        ReceiverKey receiverKey() const { return m_receiverKey; }

    private:
        ReceiverKey m_receiverKey;
    };

    template <typename R>
    class Slot : public AbstractSlot
    {
    public:
        explicit Slot(R* receiver) : AbstractSlot(receiverKeyOf(receiver)), m_receiver(receiver) {}
        void invoke(const E& event) const override { m_receiver->onEvent(event); }
        const std::type_info& receiverType() const override { return typeid(R); }

    private:
        R* m_receiver;
    };

    using SlotTable = std::multimap<int, std::unique_ptr<AbstractSlot>>;

    template <typename R>
    void connect(R* receiver, int priority)
    {
        traceConnect(typeid(E), typeid(R), receiver);
        auto slot = std::make_unique<Slot<R>>(receiver);
        if (emitting())
            m_pendingConnections.emplace(priority, std::move(slot));
        else
            m_slots.emplace(priority, std::move(slot));
    }

    template <typename R>
    void disconnect(R* receiver)
    {
        traceDisconnect(typeid(E), typeid(R), receiver);
        if (emitting())
            m_pendingDisconnections.insert(receiverKeyOf(receiver));
        else
            removeSlot(receiverKeyOf(receiver));
    }

    // Removes the first slot, in table order, of the receiver with this key.
    void removeSlot(ReceiverKey key)
    {
        for (auto it = m_slots.begin(); it != m_slots.end(); ++it) {
            if (it->second->receiverKey() == key) {
                m_slots.erase(it);
                return;
            }
        }
    }

    void emit(const void* sender, const E& event)
    {
        currentSender = sender;
        if (blocked)
            return;
        ++m_emitDepth;
        for (const auto& entry : m_slots)
            entry.second->invoke(event);
        if (--m_emitDepth > 0)
            return;
        for (ReceiverKey key : m_pendingDisconnections)
            removeSlot(key);
        m_pendingDisconnections.clear();
        for (auto& entry : m_pendingConnections)
            m_slots.emplace(entry.first, std::move(entry.second));
        m_pendingConnections.clear();
    }

    void emitEvent(const void* sender, const E& event) { emit(sender, event); }

    bool emitting() const { return m_emitDepth > 0; }
    std::size_t slotCount() const { return m_slots.size(); }
    const SlotTable& slotTable() const { return m_slots; }

private:
    SlotTable m_slots;
    SlotTable m_pendingConnections;
    std::set<ReceiverKey> m_pendingDisconnections;
    int m_emitDepth = 0;
};

} // namespace utils

#pragma pop_macro("slots")
#pragma pop_macro("emit")
