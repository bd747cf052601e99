// Sends MIDI through RtMidi's JACK output to a port of a private JACK server with the dummy
// driver and reads it back. Skips when jackd is not installed or its server cannot start here.
#include "audio/midioutbackend.h"
#include "audio/midioutbackendprivate.h"
#include "audio/rtmidiportsystem.h"
#include "privatesoundservers.h"

#include <gtest/gtest.h>

#include <QThread>

#include <rtmidi/RtMidi.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

TEST(JackMidiLoopbackTest, MessagesReachAJackMidiPort)
{
    PrivateJack server;
    if (!server.start(1024))
        GTEST_SKIP() << "JACK is not installed or its server cannot start here";

    RtMidiIn input(RtMidi::UNIX_JACK, "Plenora Test Input");
    input.ignoreTypes(false, false, false);
    input.openVirtualPort("loopback");

    MidiOutBackend backend;
    backend.setWorker(std::make_unique<MidiOutBackendPrivate>(
        std::make_unique<RtMidiPortSystem>(QStringLiteral("jack"))));
    int device = -1;
    for (int index : backend.deviceList())
        if (backend.portName(index).contains(QStringLiteral("loopback")))
            device = index;
    ASSERT_NE(device, -1) << "the loopback port is not listed";
    ASSERT_TRUE(backend.setPortDevice(0, device));
    // Let JACK connect the ports before anything is sent.
    QThread::msleep(200);

    backend.setCurrentTime(0);
    backend.send(0xC0, 3, 0);
    backend.noteOn(64, 99);
    backend.setCurrentTime(50);
    backend.noteOff(64);
    backend.setWindow(0, 100);
    backend.processWindow();

    std::vector<std::vector<unsigned char>> received;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (received.size() < 3 && std::chrono::steady_clock::now() < deadline) {
        std::vector<unsigned char> message;
        input.getMessage(&message);
        if (message.empty())
            QThread::msleep(5);
        else
            received.push_back(message);
    }
    EXPECT_EQ(received,
              (std::vector<std::vector<unsigned char>>{{0xC0, 3}, {0x90, 64, 99}, {0x80, 64, 0}}));
}

} // namespace
