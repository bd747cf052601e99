/*
 * Follows a MIDI message from the player to a device. It is stamped with the current time and
 * waits in MidiOutBackend; processWindow() hands what is due by the window's end to the
 * dispatcher, MidiOutBackendPrivate, which sends it to the port's sink at its time. Tests with a
 * dispatcher without thread call scheduleStep() themselves and move a fake clock over the waits it
 * returns, so they don't depend on real time. The threaded tests check real sending, a send that
 * blocks, and two threads sharing the output. The last tests put MidiLayer and the port selectors
 * on top and look at the stored settings.
 */
#include "audio/midilayer.h"
#include "audio/midioutbackend.h"
#include "audio/midioutbackendprivate.h"
#include "features/midiportselectors.h"

#include "usersettingsfolder.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

class FakeClock : public MidiClock
{
public:
    std::int64_t nowMs() const override { return now; }
    std::atomic<std::int64_t> now{0};
};

// Devices named in a list; what each opened device receives is recorded with the clock's time.
struct FakeMidiSystem : public MidiPortSystem
{
    struct Sent
    {
        int device;
        std::int64_t time;
        std::vector<unsigned char> bytes;
    };
    // Shared by the test, the system and its sinks, so it can still be read after the sinks are
    // gone. It has no lock: read it only while no other thread can be sending.
    struct Log
    {
        std::vector<Sent> sent;
        int opens = 0;
        int closes = 0;
    };

    FakeMidiSystem(std::vector<QString> names, std::shared_ptr<Log> log,
                   std::shared_ptr<FakeClock> clock)
        : names(std::move(names)), log(std::move(log)), clock(std::move(clock))
    {
    }

    int deviceCount() override { return int(names.size()); }
    QString deviceName(int device) override { return names.at(std::size_t(device)); }
    std::unique_ptr<MidiPortSink> open(int device) override
    {
        // Thrown before the count goes up, so opens counts only the ports that did open.
        if (device >= deviceCount())
            throw MidiPortError("no such device");
        ++log->opens;
        return std::make_unique<Sink>(device, log, clock);
    }

    struct Sink : public MidiPortSink
    {
        Sink(int device, std::shared_ptr<Log> log, std::shared_ptr<FakeClock> clock)
            : device(device), log(std::move(log)), clock(std::move(clock))
        {
        }
        ~Sink() override { ++log->closes; }
        void send(const unsigned char* bytes, std::size_t size) override
        {
            log->sent.push_back({device, clock->now, {bytes, bytes + size}});
        }
        int device;
        std::shared_ptr<Log> log;
        std::shared_ptr<FakeClock> clock;
    };

    std::vector<QString> names;
    std::shared_ptr<Log> log;
    std::shared_ptr<FakeClock> clock;
};

// A MIDI output with a dispatcher without thread over two fake devices, port 0 on device 0.
struct Rig
{
    Rig()
    {
        // The worker has to come first, as a backend without one refuses setPortDevice(). With
        // false the dispatcher has no thread, so messages go out only when scheduleStep() is
        // called.
        backend.setWorker(std::make_unique<MidiOutBackendPrivate>(
            std::make_unique<FakeMidiSystem>(std::vector<QString>{"Synth A", "Synth B"}, log,
                                             clock),
            clock, false));
        backend.setPortDevice(0, 0);
    }
    // Runs the dispatcher until its queue is empty, moving the clock over every wait.
    void dispatchAll()
    {
        // scheduleStep() answers how many milliseconds the next message is still away, or 0 when
        // it has sent what was due. With the clock at 0 and a message at 1000, one step returns
        // 1000, the clock jumps there, and the next step sends it. Without the jump the loop would
        // not end.
        while (backend.worker()->queued() > 0) {
            if (const int wait = backend.worker()->scheduleStep(); wait > 0)
                clock->now += wait;
        }
    }
    // The messages sent, leaving out the controller resets.
    std::vector<FakeMidiSystem::Sent> sentWithoutControllers() const
    {
        std::vector<FakeMidiSystem::Sent> result;
        // The low four bits of these status bytes are the channel, so 0xB0 to 0xBF are all left
        // out.
        for (const auto& sent : log->sent)
            if ((sent.bytes[0] & 0xF0) != 0xB0)
                result.push_back(sent);
        return result;
    }

    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<FakeMidiSystem::Log> log = std::make_shared<FakeMidiSystem::Log>();
    MidiOutBackend backend;
};

using Bytes = std::vector<unsigned char>;

TEST(MidiOutBackendTest, AWindowReleasesWhatIsDueByItsEnd)
{
    Rig rig;
    for (int time : {100, 101}) {
        rig.backend.setCurrentTime(time);
        rig.backend.send(0x90, 60, 100);
    }
    // The end belongs to the window: the message at 100 is handed over and the one at 101 stays
    // pending.
    rig.backend.setWindow(0, 100);
    rig.backend.processWindow();
    EXPECT_EQ(rig.backend.worker()->queued(), 1);
    EXPECT_EQ(rig.backend.pendingCount(), 1);
    // A message already behind the window's start goes with the next window.
    rig.backend.setCurrentTime(50);
    rig.backend.send(0x90, 61, 100);
    rig.backend.setWindow(100, 101);
    rig.backend.processWindow();
    // No step has run, so the queue still holds the message from the first window beside the two
    // just released, at 50 and 101.
    EXPECT_EQ(rig.backend.worker()->queued(), 3);
    EXPECT_EQ(rig.backend.pendingCount(), 0);
}

TEST(MidiOutBackendTest, ARepeatedProgramChangeIsSentOnceUntilAReset)
{
    Rig rig;
    auto programChanges = [&] {
        int count = 0;
        for (const auto& sent : rig.sentWithoutControllers())
            count += sent.bytes == Bytes{0xC0, 5};
        return count;
    };
    // Each round must add exactly one program change: the second of the two equal ones is dropped,
    // and resetAll() makes the backend forget the last program. If it did not, the count would
    // stay at 1 in the second round.
    for (int round = 0; round < 2; ++round) {
        // The reset leaves the current port and channel at the last ones it reset.
        rig.backend.setCurrentPort(0);
        rig.backend.setCurrentChannel(0);
        rig.backend.send(0xC0, 5, 0);
        rig.backend.send(0xC0, 5, 0);
        rig.backend.setWindow(0, 10);
        rig.backend.processWindow();
        rig.dispatchAll();
        EXPECT_EQ(programChanges(), round + 1);
        rig.backend.resetAll();
    }
}

TEST(MidiOutBackendTest, NoteOffsFollowTheNoteOnCounts)
{
    Rig rig;
    // A note-off without a sounding note queues nothing and leaves the count at 0 rather than
    // below it.
    rig.backend.noteOff(60);
    EXPECT_EQ(rig.backend.pendingCount(), 0);
    EXPECT_EQ(rig.backend.noteCount(0, 0, 60), 0);
    rig.backend.noteOn(60, 90);
    rig.backend.noteOn(60, 90);
    // Two note-ons have brought the count to 2. The first note-off only lowers it to 1; the second
    // brings it to 0 and is queued, so three messages wait in the end.
    rig.backend.noteOff(60);
    EXPECT_EQ(rig.backend.pendingCount(), 2) << "the first note-off is held back";
    rig.backend.noteOff(60);
    EXPECT_EQ(rig.backend.pendingCount(), 3);
    EXPECT_EQ(rig.backend.noteCount(0, 0, 60), 0);
}

TEST(MidiOutBackendTest, MessagesOfOneTimeLeaveInQueueOrderInOneDispatch)
{
    Rig rig;
    for (auto [time, note] : {std::pair{10, 60}, {10, 61}, {5, 50}, {10, 62}}) {
        rig.backend.setCurrentTime(time);
        rig.backend.send(0x90, note, 1);
    }
    rig.backend.setWindow(0, 10);
    rig.backend.processWindow();
    // Messages are ordered by time, and equal times keep the order they came in. The steps are:
    // wait 5, send note 50, wait 5 more until 10, then send 60, 61 and 62 together.
    for (int wait : {5, 0, 5, 0}) {
        ASSERT_EQ(rig.backend.worker()->scheduleStep(), wait);
        rig.clock->now += wait;
    }
    std::vector<int> notes;
    std::vector<std::int64_t> times;
    for (const auto& sent : rig.log->sent) {
        notes.push_back(sent.bytes[1]);
        times.push_back(sent.time);
    }
    EXPECT_EQ(notes, (std::vector<int>{50, 60, 61, 62}));
    EXPECT_EQ(times, (std::vector<std::int64_t>{5, 10, 10, 10}));
}

TEST(MidiOutBackendTest, SettingOnePortReopensAllFour)
{
    Rig rig;
    ASSERT_EQ(rig.log->opens, 1);
    ASSERT_TRUE(rig.backend.setPortDevice(1, 1));
    // The one open sink is closed, then ports 0 and 1 are both opened, which takes opens from 1 to
    // 3.
    EXPECT_EQ(rig.log->closes, 1);
    EXPECT_EQ(rig.log->opens, 3);
    EXPECT_FALSE(rig.backend.setPortDevice(2, 7)) << "no device 7";
    // Ports 0 and 1 are closed and opened again, from 3 to 5. The open of device 7 throws before
    // it is counted and leaves port 2 without a device, while the others keep theirs.
    EXPECT_EQ(rig.log->closes, 3);
    EXPECT_EQ(rig.log->opens, 5);
    EXPECT_EQ(rig.backend.portDeviceIndex(0), 0);
    EXPECT_EQ(rig.backend.portDeviceIndex(1), 1);
    EXPECT_EQ(rig.backend.portDeviceIndex(2), -1);
    // The argument is a device index, not a port: 1 is the second fake device, and both -1 and 2,
    // one past the list, give the null name.
    EXPECT_EQ(rig.backend.portName(1), QStringLiteral("Synth B"));
    EXPECT_EQ(rig.backend.portName(-1), QStringLiteral("NullDevice"));
    EXPECT_EQ(rig.backend.portName(2), QStringLiteral("NullDevice"));
}

TEST(MidiOutBackendTest, TheTestOfAPortPlaysTwoNotesInTime)
{
    Rig rig;
    rig.backend.setPortDevice(2, 1);
    rig.backend.testPort(2);
    rig.dispatchAll();
    const std::vector<FakeMidiSystem::Sent> sent = rig.sentWithoutControllers();
    ASSERT_EQ(sent.size(), 5u);
    // The times are those of the fake clock, which dispatchAll() moves from 0 to 1000 and then
    // 2000. At 1000 the first note has to end before the second begins.
    const std::vector<std::pair<std::int64_t, Bytes>> expected = {{0, {0xC0, 0}},
                                                                  {0, {0x90, 72, 72}},
                                                                  {1000, {0x80, 72, 0}},
                                                                  {1000, {0x90, 74, 72}},
                                                                  {2000, {0x80, 74, 0}}};
    for (std::size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].device, 1);
        EXPECT_EQ(sent[i].time, expected[i].first) << i;
        EXPECT_EQ(sent[i].bytes, expected[i].second) << i;
    }
    // The reset before the test silenced the tested port's 16 channels.
    int resets = 0;
    // Controller 120 is All Sound Off in the MIDI standard, and one for each status from 0xB0 to
    // 0xBF makes 16.
    for (const auto& s : rig.log->sent)
        resets += s.device == 1 && s.bytes[0] >= 0xB0 && s.bytes[0] <= 0xBF && s.bytes[1] == 120;
    EXPECT_EQ(resets, 16);
}

TEST(MidiOutBackendTest, WithoutADispatcherNothingHappens)
{
    MidiOutBackend backend;
    backend.noteOn(60, 100);
    backend.resetAll();
    backend.processWindow();
    backend.testPort(0);
    EXPECT_EQ(backend.pendingCount(), 0);
    EXPECT_FALSE(backend.setPortDevice(0, 0));
    EXPECT_TRUE(backend.deviceList().isEmpty());
    EXPECT_EQ(backend.portDeviceIndex(0), -1);
}

// The dispatcher's own thread sends at the steady clock's times.
TEST(MidiOutBackendTest, TheDispatcherThreadSendsWhenDue)
{
    auto log = std::make_shared<FakeMidiSystem::Log>();
    MidiOutBackend backend;
    // No clock is passed to the dispatcher here, so it runs on real time. The fake one only stamps
    // the log and stays at 0, which is why the bytes are compared and the time is not.
    backend.setWorker(std::make_unique<MidiOutBackendPrivate>(std::make_unique<FakeMidiSystem>(
        std::vector<QString>{"Synth"}, log, std::make_shared<FakeClock>())));
    backend.setPortDevice(0, 0);
    backend.setCurrentTime(30);
    backend.send(0x90, 60, 1);
    backend.setWindow(0, 100);
    backend.processWindow();
    for (int i = 0; i < 500 && backend.worker()->queued() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(backend.worker()->queued(), 0);
    backend.setWorker(nullptr); // joins the thread before the log is read
    ASSERT_EQ(log->sent.size(), 1u);
    EXPECT_EQ(log->sent[0].bytes, (Bytes{0x90, 60, 1}));
}

// A device whose sends block until the test lets them go (five seconds at most): it stands for a
// port that takes its time, such as a slow driver or a full pipe.
struct BlockingMidiSystem : public MidiPortSystem
{
    // The mutex guards the other fields. entered counts the sends that have begun and sent holds
    // those let through, so a blocked send shows as the difference.
    struct Gate
    {
        std::mutex mutex;
        std::condition_variable changed;
        bool open = false;
        int entered = 0;
        std::vector<Bytes> sent;
    };

    explicit BlockingMidiSystem(std::shared_ptr<Gate> gate) : gate(std::move(gate)) {}
    int deviceCount() override { return 1; }
    QString deviceName(int) override { return QStringLiteral("Slow synth"); }
    std::unique_ptr<MidiPortSink> open(int) override { return std::make_unique<Sink>(gate); }

    struct Sink : public MidiPortSink
    {
        explicit Sink(std::shared_ptr<Gate> gate) : gate(std::move(gate)) {}
        void send(const unsigned char* bytes, std::size_t size) override
        {
            std::unique_lock lock(gate->mutex);
            ++gate->entered;
            gate->changed.notify_all();
            // The wait gives up the mutex, so the test can look at the fields while the send
            // hangs. After five seconds the send goes on even with the gate closed, so a failed
            // test can still join the dispatcher's thread.
            gate->changed.wait_for(lock, std::chrono::seconds(5), [this] { return gate->open; });
            gate->sent.emplace_back(bytes, bytes + size);
            gate->changed.notify_all();
        }
        std::shared_ptr<Gate> gate;
    };

    std::shared_ptr<Gate> gate;
};

// While the dispatcher's thread is inside a send that blocks, the audio thread's path into the
// dispatcher (processWindow, enqueue) returns at once: the send is still unfinished when it does.
TEST(MidiOutBackendTest, ABlockedSendDoesNotHoldUpTheAudioThread)
{
    auto gate = std::make_shared<BlockingMidiSystem::Gate>();
    MidiOutBackend backend;
    backend.setWorker(
        std::make_unique<MidiOutBackendPrivate>(std::make_unique<BlockingMidiSystem>(gate)));
    ASSERT_TRUE(backend.setPortDevice(0, 0));
    backend.worker()->resetTimes(0);
    MidiMessage first;
    first.status = 0x90;
    first.data1 = 60;
    first.data2 = 100;
    backend.worker()->enqueue({first});
    {
        // The hand-overs prove something only once the dispatcher's thread is known to be inside
        // the send.
        std::unique_lock lock(gate->mutex);
        ASSERT_TRUE(gate->changed.wait_for(lock, std::chrono::seconds(5),
                                           [&] { return gate->entered == 1; }));
    }

    // The quickest of a few hand-overs, so that a preempted thread does not count.
    auto quickest = std::chrono::steady_clock::duration::max();
    for (int note = 61; note < 66; ++note) {
        backend.setCurrentTime(0);
        backend.send(0x90, note, 100);
        backend.setWindow(0, 10);
        const auto start = std::chrono::steady_clock::now();
        backend.processWindow();
        quickest = std::min(quickest, std::chrono::steady_clock::now() - start);
        // A hand-over that waited for the send would return only after the gate's timeout, and the
        // first message would then be in sent.
        std::lock_guard lock(gate->mutex);
        ASSERT_TRUE(gate->sent.empty()) << "the hand-over waited for the blocked send";
    }
    EXPECT_EQ(backend.pendingCount(), 0);
    // A message counts until its send is done: one blocked and five handed over make 6.
    EXPECT_EQ(backend.worker()->queued(), 6);
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(quickest).count();
    RecordProperty("quickest_handover_us", std::to_string(micros));
    EXPECT_LT(micros, 5000);

    {
        std::unique_lock lock(gate->mutex);
        gate->open = true;
        gate->changed.notify_all();
        ASSERT_TRUE(gate->changed.wait_for(lock, std::chrono::seconds(5),
                                           [&] { return gate->sent.size() == 6; }));
    }
    // Ends the dispatcher's thread, after which sent can be read without the mutex.
    backend.setWorker(nullptr);
    std::vector<int> notes;
    for (const Bytes& bytes : gate->sent)
        notes.push_back(bytes[1]);
    EXPECT_EQ(notes, (std::vector<int>{60, 61, 62, 63, 64, 65}));
}

// The audio thread releases windows and resets (as it does while MIDI output is off) while the
// GUI thread plays port tests: no test message is lost or cut short by a reset, and every note-on
// gets its note-off.
TEST(MidiOutBackendTest, TheAudioThreadAndTheGuiThreadShareTheOutput)
{
    Rig rig;
    std::atomic<bool> done{false};
    std::thread audio([&] {
        // Windows of 10 ms run round from 0 to 3000 until the port tests are done, with a reset
        // tried after each.
        for (int window = 0; !done; window = (window + 10) % 3000) {
            rig.backend.setWindow(window, window + 10);
            rig.backend.processWindow();
            rig.backend.tryResetAll();
        }
    });
    constexpr int Tests = 20;
    for (int i = 0; i < Tests; ++i)
        rig.backend.testPort(0);
    done = true;
    // Joined before dispatchAll(), so that only this thread works on the queue and the log from
    // here on.
    audio.join();
    rig.dispatchAll();
    // A message that was never sent reads as 0 from the map. Each of the 20 tests plays notes 72
    // and 74 once, so one lost note-off would leave 19.
    std::map<Bytes, int> counts;
    for (const auto& sent : rig.sentWithoutControllers())
        ++counts[sent.bytes];
    EXPECT_EQ(counts[(Bytes{0x90, 72, 72})], Tests);
    EXPECT_EQ(counts[(Bytes{0x80, 72, 0})], Tests);
    EXPECT_EQ(counts[(Bytes{0x90, 74, 72})], Tests);
    EXPECT_EQ(counts[(Bytes{0x80, 74, 0})], Tests);
}

// Registered while static variables are set up, before googletest runs the tests, as it requires.
// googletest owns and deletes the object; the variable is there to make the call happen.
const auto* const settingsEnvironment = testing::AddGlobalTestEnvironment(new UserSettingsFolder);

class MidiLayerTest : public testing::Test
{
protected:
    static QString stored(int port)
    {
        // Reads the setting anew on each call, so it shows what has been stored so far. A key not
        // yet written gives an empty string.
        return QSettings(QStringLiteral("Velmora Music"), QStringLiteral("Plenora Player"))
            .value(QStringLiteral("midi/port%1/device_name").arg(port))
            .toString();
    }
    static QStringList texts(const QComboBox* box)
    {
        QStringList result;
        for (int i = 0; i < box->count(); ++i)
            result.append(box->itemText(i));
        return result;
    }
};

TEST_F(MidiLayerTest, SelectorsListTheDevicesAndStoreEachChoice)
{
    auto log = std::make_shared<FakeMidiSystem::Log>();
    auto clock = std::make_shared<FakeClock>();
    MidiLayer layer(std::make_unique<MidiOutBackendPrivate>(
        std::make_unique<FakeMidiSystem>(std::vector<QString>{"Synth A", "Synth B"}, log, clock),
        clock, false));
    MidiPortSelectors selectors(layer);
    selectors.updateDevices();
    for (int port = 0; port < MidiLayer::Ports; ++port) {
        SCOPED_TRACE(port);
        ASSERT_NE(selectors.portSelector(port), nullptr);
        EXPECT_EQ(texts(selectors.portSelector(port)),
                  (QStringList{"<none>", "Synth A", "Synth B"}));
        // The entry for no device comes first, so device n is entry n + 1. To begin with, port 0
        // is on device 0 and the others have none.
        EXPECT_EQ(selectors.portSelector(port)->currentIndex(), port == 0 ? 1 : 0);
        EXPECT_EQ(selectors.checkButton(port)->isEnabled(), port == 0);
    }

    // QComboBox emits currentIndexChanged for a change made in code too, so this acts like a
    // user's choice. What is stored is the device's name, with NullDevice for none, and not its
    // index.
    selectors.portSelector(0)->setCurrentIndex(0);
    EXPECT_FALSE(selectors.checkButton(0)->isEnabled());
    EXPECT_EQ(stored(0), QStringLiteral("NullDevice"));
    EXPECT_EQ(layer.backend()->portDeviceIndex(0), -1);
    selectors.portSelector(2)->setCurrentIndex(2);
    EXPECT_TRUE(selectors.checkButton(2)->isEnabled());
    EXPECT_EQ(stored(2), QStringLiteral("Synth B"));
    EXPECT_EQ(layer.backend()->portDeviceIndex(2), 1);

    // A refresh keeps each port's device selected.
    selectors.updateDevices();
    EXPECT_EQ(selectors.portSelector(0)->currentIndex(), 0);
    EXPECT_EQ(selectors.portSelector(2)->currentIndex(), 2);

    // The check button plays the test on its port.
    selectors.checkButton(2)->click();
    // The test releases no window itself, so the click alone must bring messages into the
    // dispatcher's queue.
    EXPECT_GT(layer.backend()->worker()->queued(), 0);
}

TEST_F(MidiLayerTest, WithoutADispatcherTheSelectorsOfferOnlyNone)
{
    MidiLayer layer;
    MidiPortSelectors selectors(layer);
    selectors.updateDevices();
    for (int port = 0; port < MidiLayer::Ports; ++port) {
        // With no dispatcher the device list is empty, which leaves a single entry and nothing for
        // a check button to play on.
        EXPECT_EQ(texts(selectors.portSelector(port)), QStringList{"<none>"});
        EXPECT_FALSE(selectors.checkButton(port)->isEnabled());
    }
}

} // namespace
