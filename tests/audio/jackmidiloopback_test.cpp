// Sends MIDI through RtMidi's JACK output to a port of a private JACK server with the dummy
// driver and reads it back. Skips when jackd is not installed or its server cannot start here.
#include "audio/midioutbackend.h"
#include "audio/midioutbackendprivate.h"
#include "audio/rtmidiportsystem.h"
#include "childprocess.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStandardPaths>
#include <QThread>

#include <rtmidi/RtMidi.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

TEST(JackMidiLoopbackTest, MessagesReachAJackMidiPort)
{
    const QString jackd = QStandardPaths::findExecutable(QStringLiteral("jackd"));
    const QString lsp = QStandardPaths::findExecutable(QStringLiteral("jack_lsp"));
    if (jackd.isEmpty() || lsp.isEmpty())
        GTEST_SKIP() << "JACK is not installed";
    // A server of our own, which no client may start by accident.
    const QByteArray name =
        "plenora-test-" + QByteArray::number(QCoreApplication::applicationPid());
    qputenv("JACK_DEFAULT_SERVER", name);
    qputenv("JACK_NO_START_SERVER", "1");
    // Synchronous mode with a client timeout of ten seconds waits for clients that a sanitizer or
    // a busy machine slows down, where the default mode would leave them behind for good.
    ChildProcess server;
    if (!server.start(jackd,
                      {QStringLiteral("-n"), QString::fromLatin1(name),
                       QStringLiteral("--no-realtime"), QStringLiteral("-S"), QStringLiteral("-t"),
                       QStringLiteral("10000"), QStringLiteral("-d"), QStringLiteral("dummy"),
                       QStringLiteral("-r"), QStringLiteral("48000"), QStringLiteral("-p"),
                       QStringLiteral("1024")}))
        GTEST_SKIP() << "jackd cannot start";
    bool running = false;
    for (int i = 0; i < 50 && !running && server.isRunning(); ++i) {
        ChildProcess probe;
        running = probe.start(lsp, {}) && probe.waitForExit(3000) == 0;
        if (!running)
            QThread::msleep(100);
    }
    if (!running)
        GTEST_SKIP() << "the JACK server did not come up";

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
