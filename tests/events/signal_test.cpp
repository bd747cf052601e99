/*
 * Exercises the event bus: receivers connect to an event type, and an emit calls their onEvent in
 * order of priority. The receivers write to one shared log, so a test reads the exact order of
 * calls across all of them. Much of it concerns changes made from inside a handler, which wait
 * until the outermost emit of that signal has ended.
 */
#include <QObject> // the bus must survive Qt's keyword macros

#include "events/signalcontainer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

struct Ping
{
    // The number under which the bus files the signal of this event; Pong has another, which keeps
    // the two apart.
    static constexpr int Id = 3;
    int value = 0;
};

struct Pong
{
    static constexpr int Id = 7;
};

using Container = utils::SignalContainer<81>;
using Log = std::vector<std::string>;

// Records each call; an optional action runs inside the handler.
struct Receiver
{
    Receiver(std::string n, Log& l) : name(std::move(n)), log(l) {}
    void onEvent(const Ping& p)
    {
        log.push_back(name + ":" + std::to_string(p.value));
        // The log line comes before the action, so whatever a nested emit logs follows the call
        // that caused it.
        if (action)
            action(p);
    }
    void onEvent(const Pong&) { log.push_back(name + ":pong"); }

    std::string name;
    Log& log;
    std::function<void(const Ping&)> action;
};

class SignalTest : public ::testing::Test
{
protected:
    // The priority map is static and outlives the bus of a single test. Left filled, it could give
    // a priority to a later receiver that happens to have the same key.
    void TearDown() override { Container::priorityMap.clear(); }
    Container bus;
    Log log;
};

TEST_F(SignalTest, SignalExistsOnlyAfterFirstConnection)
{
    Receiver a("a", log);
    // Neither an emit nor a disconnect creates the signal; both pass without effect while it is
    // missing.
    bus.emitEvent(nullptr, Ping{1});
    bus.disconnect<Ping>(&a);
    EXPECT_EQ(bus.signal<Ping>(), nullptr);
    EXPECT_EQ(bus.entry(Ping::Id), nullptr);

    bus.connect<Ping>(&a);
    ASSERT_NE(bus.signal<Ping>(), nullptr);
    EXPECT_EQ(bus.entry(Ping::Id), bus.signal<Ping>());
    EXPECT_EQ(bus.signal<Pong>(), nullptr);

    // The entry stays after its last receiver leaves.
    bus.disconnect<Ping>(&a);
    EXPECT_NE(bus.signal<Ping>(), nullptr);
    bus.emitEvent(nullptr, Ping{2});
    EXPECT_TRUE(log.empty());
}

TEST_F(SignalTest, PriorityThenConnectionOrder)
{
    Receiver a("a", log), b("b", log), c("c", log), d("d", log);
    // Lower numbers are called first. c (1) and d (5) thus come before a and b, which have no
    // entry, count as INT_MAX and keep their order of connection.
    Container::priorityMap[utils::receiverKeyOf(&d)] = 5;
    Container::priorityMap[utils::receiverKeyOf(&c)] = 1;
    EXPECT_EQ(Container::priority(&a), INT_MAX);
    EXPECT_EQ(Container::priority(&c), 1);

    bus.connect<Ping>(&a);
    bus.connect<Ping>(&b);
    bus.connect<Ping>(&d);
    bus.connect<Ping>(&c);
    int sender = 0;
    bus.emitEvent(&sender, Ping{9});
    EXPECT_EQ(log, (Log{"c:9", "d:9", "a:9", "b:9"}));
    // The sender is still set after the emit has returned.
    EXPECT_EQ(utils::AbstractSignal::currentSender, &sender);
}

TEST_F(SignalTest, DoubleConnectGivesTwoCallsAndOneDisconnectRemovesOne)
{
    Receiver a("a", log), b("b", log);
    bus.connect<Ping>(&a);
    bus.connect<Ping>(&b);
    bus.connect<Ping>(&a);
    bus.emitEvent(nullptr, Ping{1});
    EXPECT_EQ(log, (Log{"a:1", "b:1", "a:1"}));

    log.clear();
    // The earliest slot of the receiver goes: a, b, a becomes b, a.
    bus.disconnect<Ping>(&a);
    bus.emitEvent(nullptr, Ping{2});
    EXPECT_EQ(log, (Log{"b:2", "a:2"}));

    // Disconnecting a receiver that is not connected does nothing.
    Receiver stranger("x", log);
    bus.disconnect<Ping>(&stranger);
    EXPECT_EQ(bus.signal<Ping>()->slotCount(), 2u);
}

TEST_F(SignalTest, ConnectInsideEmitTakesEffectAfterIt)
{
    Receiver a("a", log), late("late", log);
    a.action = [&](const Ping&) { bus.connect<Ping>(&late); };
    bus.connect<Ping>(&a);
    bus.emitEvent(nullptr, Ping{1});
    EXPECT_EQ(log, (Log{"a:1"}));

    // Without this the second emit would connect the late receiver once more.
    a.action = nullptr;
    log.clear();
    bus.emitEvent(nullptr, Ping{2});
    EXPECT_EQ(log, (Log{"a:2", "late:2"}));

    // A receiver connected during an emit can be disconnected afterwards.
    bus.disconnect<Ping>(&late);
    log.clear();
    bus.emitEvent(nullptr, Ping{3});
    EXPECT_EQ(log, (Log{"a:3"}));
}

TEST_F(SignalTest, DisconnectInsideEmitTakesEffectAfterIt)
{
    Receiver a("a", log), b("b", log), c("c", log);
    a.action = [&](const Ping&) {
        bus.disconnect<Ping>(&c);
        bus.disconnect<Ping>(&b);
        bus.disconnect<Ping>(&b); // held once: b loses one slot
    };
    bus.connect<Ping>(&a);
    bus.connect<Ping>(&b);
    bus.connect<Ping>(&b);
    bus.connect<Ping>(&c);
    // The slots are a, b, b, c. The handler's three disconnects count as one for c and one for b,
    // so a single b remains beside a for the next emit.
    bus.emitEvent(nullptr, Ping{1});
    // Still called by the emit in which they were disconnected.
    EXPECT_EQ(log, (Log{"a:1", "b:1", "b:1", "c:1"}));

    a.action = nullptr;
    log.clear();
    bus.emitEvent(nullptr, Ping{2});
    EXPECT_EQ(log, (Log{"a:2", "b:2"}));
}

TEST_F(SignalTest, NestedEmitKeepsOuterWalkValid)
{
    Receiver a("a", log), b("b", log), c("c", log), extra("extra", log);
    a.action = [&](const Ping& p) {
        // Only the outer event goes in here; the inner Ping{2} reaches this handler as well and
        // would otherwise emit without end.
        if (p.value == 1) {
            bus.connect<Ping>(&extra);
            bus.disconnect<Ping>(&b);
            bus.emitEvent(nullptr, Ping{2}); // re-entrant emit of the same signal
            // The inner emit ended, but the outer one is still walking: nothing applied yet.
            EXPECT_TRUE(bus.signal<Ping>()->emitting());
            // Still a, b and c: the extra receiver is not in yet and b is not out. The inner emit
            // therefore calls b too, before the outer one goes on to b and c.
            EXPECT_EQ(bus.signal<Ping>()->slotCount(), 3u);
        }
    };
    bus.connect<Ping>(&a);
    bus.connect<Ping>(&b);
    bus.connect<Ping>(&c);
    bus.emitEvent(nullptr, Ping{1});
    EXPECT_EQ(log, (Log{"a:1", "a:2", "b:2", "c:2", "b:1", "c:1"}));
    EXPECT_FALSE(bus.signal<Ping>()->emitting());

    a.action = nullptr;
    log.clear();
    bus.emitEvent(nullptr, Ping{3});
    EXPECT_EQ(log, (Log{"a:3", "c:3", "extra:3"}));
}

TEST_F(SignalTest, BlockedSignalSwallowsEventsAndChangesApplyAtOnce)
{
    Receiver a("a", log), b("b", log);
    bus.connect<Ping>(&a);
    bus.signal<Ping>()->blocked = true;
    bus.emitEvent(nullptr, Ping{1});
    EXPECT_TRUE(log.empty());
    bus.connect<Ping>(&b);
    bus.disconnect<Ping>(&a);
    // Blocking holds back events, not changes: no emit is walking the slots, so b is in and a is
    // out at once. The event sent meanwhile is dropped, not delivered later.
    EXPECT_EQ(bus.signal<Ping>()->slotCount(), 1u);
    bus.signal<Ping>()->blocked = false;
    bus.emitEvent(nullptr, Ping{2});
    EXPECT_EQ(log, (Log{"b:2"}));
}

TEST_F(SignalTest, EventTypesAreIndependent)
{
    Receiver a("a", log);
    bus.connect<Ping>(&a);
    bus.connect<Pong>(&a);
    bus.emitEvent(nullptr, Pong{});
    bus.emitEvent(nullptr, Ping{4});
    EXPECT_EQ(log, (Log{"a:pong", "a:4"}));
    EXPECT_EQ(bus.signal<Pong>()->slotTable().begin()->second->receiverType(), typeid(Receiver));
}

TEST_F(SignalTest, TraceLinesOnlyWhenEnabled)
{
    Receiver a("a", log);
    testing::internal::CaptureStdout();
    bus.connect<Ping>(&a); // creating the signal turns tracing off
    // Has to follow the first connect, which would switch tracing off again. The flag is static,
    // so it is cleared before the last connect and doesn't reach other tests.
    utils::AbstractSignal::traceEnabled = true;
    bus.disconnect<Ping>(&a);
    utils::AbstractSignal::traceEnabled = false;
    bus.connect<Ping>(&a);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find(" connecting ("), std::string::npos);
    // A reverse search from position 0 can match only at the start, so the disconnect line must be
    // the first output.
    EXPECT_EQ(out.rfind("[SIGNAL] disconnecting (", 0), 0u);
    EXPECT_NE(out.find(" from signal type "), std::string::npos);
}

} // namespace
