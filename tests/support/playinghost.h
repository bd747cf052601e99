#pragma once

#include "audio/audiolayer.h"
#include "audio/audiolayerprivatertaudiobackend.h"
#include "audio/fakeaudiodevice.h"
#include "document/document.h"
#include "document/documenthost.h"
#include "wyn/conductor.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace testsupport {

// A document host whose audio output plays on a fake device that the test pulls by hand. The
// smooth-cursor preference, the status cells and the tracks panel's bars are the test's.
class PlayingHost : public DocumentHost
{
public:
    PlayingHost()
    {
        auto fake = std::make_unique<FakeAudioDevice>();
        fake->devices = {FakeAudioDevice::device("fake", {44100})};
        device = fake.get();
        audio = std::make_unique<AudioLayer>(
            std::make_unique<AudioLayerPrivateRtAudioBackend>(std::move(fake)));
        // Silence the start-up jingle, which would count as playing.
        audio->stop(true);
        audio->setFeeder(nullptr, nullptr);
    }
    ~PlayingHost() override
    {
        audio->stop(true);
        audio->setFeeder(nullptr, nullptr);
    }
    QWidget* dialogParent() const override { return nullptr; }
    QString temporaryFolder() const override { return {}; }
    QString defaultStylePath() const override { return {}; }
    QString userDataFolder() const override { return {}; }
    AudioLayer* audioOutput() const override { return audio.get(); }
    QString openSaveDirectory() const override { return {}; }
    void setOpenSaveDirectory(const QString&) override {}
    void playbackModeEntered(Document&) override { ++playbackModeEntries; }
    void playbackModeLeft(Document&) override { ++playbackModeExits; }
    bool smoothPlayingCursor() const override { return smooth; }
    PlaybackStatusDisplay* playbackStatusDisplay() const override { return status; }
    void showPlayingBar(int bar) override { playingBars.push_back(bar); }

    // Renders `frames` frames of whatever the output plays.
    void pull(int frames = 256)
    {
        std::vector<std::int16_t> buffer;
        device->pull(buffer, frames);
    }
    // Starts the output on the document's conductor and renders one block.
    void play(Document& document)
    {
        audio->setFeeder(&document, document.conductor());
        audio->play();
        pull();
    }

    FakeAudioDevice* device = nullptr;
    std::unique_ptr<AudioLayer> audio;
    bool smooth = true;
    PlaybackStatusDisplay* status = nullptr;
    std::vector<int> playingBars;
    int playbackModeEntries = 0;
    int playbackModeExits = 0;
};

} // namespace testsupport
