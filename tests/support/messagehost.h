#pragma once

#include "document/documenthost.h"
#include "widgets/scriptedmessagepresenter.h"

namespace testsupport {

// A document host that gives its documents a scripted presenter and nothing else: no window, no
// folders, no audio output.
class MessageHost : public DocumentHost
{
public:
    QWidget* dialogParent() const override { return nullptr; }
    MessagePresenter& messages() const override { return presenter; }
    QString temporaryFolder() const override { return {}; }
    QString defaultStylePath() const override { return {}; }
    QString userDataFolder() const override { return {}; }
    AudioLayer* audioOutput() const override { return nullptr; }
    QString openSaveDirectory() const override { return {}; }
    void setOpenSaveDirectory(const QString&) override {}
    void playbackModeEntered(Document&) override {}
    void playbackModeLeft(Document&) override {}

    mutable ScriptedMessagePresenter presenter;
};

} // namespace testsupport
