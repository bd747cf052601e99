/*
 * A fixed open-addressing hash table keyed by note pointer, with linear probing over at most 32
 * slots that wraps at the end. A key stays put until clear, so lookups may stop at the first empty
 * slot.
 */
#include "playback/stringhints.h"

#include <cstdint>

std::size_t StringHints::home(const kv::Note* note)
{
    // Notes are heap objects: the low bits carry no information.
    const auto bits = reinterpret_cast<std::uintptr_t>(note);
    return std::size_t((bits >> 4) * 0x9E3779B97F4A7C15ull >> 20) & (Capacity - 1);
}

int StringHints::hint(const kv::Note* note) const
{
    if (!note)
        return -1;
    const std::size_t start = home(note);
    for (std::size_t i = 0; i < MaxProbe; ++i) {
        const Slot& slot = m_slots[(start + i) & (Capacity - 1)];
        const kv::Note* held = slot.note.load(std::memory_order_acquire);
        if (held == note)
            return slot.string.load(std::memory_order_relaxed);
        if (!held)
            return -1;
    }
    return -1;
}

void StringHints::setHint(const kv::Note* note, int string)
{
    if (!note)
        return;
    const std::size_t start = home(note);
    for (std::size_t i = 0; i < MaxProbe; ++i) {
        Slot& slot = m_slots[(start + i) & (Capacity - 1)];
        const kv::Note* held = slot.note.load(std::memory_order_acquire);
        // When the exchange fails, held receives the slot's present key; if that is this very
        // note, the string is still stored.
        if (!held) {
            if (string < 0)
                return;
            // Claim the free slot; another thread may claim it first for another note.
            if (!slot.note.compare_exchange_strong(held, note, std::memory_order_acq_rel))
                if (held != note)
                    continue;
            slot.string.store(string, std::memory_order_relaxed);
            return;
        }
        // Forgetting stores -1 but keeps the key, as emptying the slot would cut off notes placed
        // after it.
        if (held == note) {
            slot.string.store(string, std::memory_order_relaxed);
            return;
        }
    }
}

void StringHints::clear()
{
    for (Slot& slot : m_slots) {
        // The string is reset before the key is released, so a later claimer finds -1, not an old
        // string.
        slot.string.store(-1, std::memory_order_relaxed);
        slot.note.store(nullptr, std::memory_order_release);
    }
}
static_assert((StringHints::Capacity & (StringHints::Capacity - 1)) == 0,
              "the slot index is masked");
