#pragma once

#include <QString>

class AudioLayer;
class Document;
class MessagePresenter;
class PlaybackStatusDisplay;
class QWidget;

// The application side of the document layer: what documents and their views need of the program
// around them. The application object implements it and hands itself to the documents it makes;
// a document made without a host (tools, tests without an application) works alone: no temporary
// folder, no default style, no audio output, no window to tell. GUI thread only.
class DocumentHost
{
public:
    virtual ~DocumentHost();

    // Parent of the message boxes and file dialogs a document shows (the main window), or null.
    virtual QWidget* dialogParent() const = 0;
    // Where a document's message boxes and file dialogs go; by default nowhere (each box takes
    // its escape choice, each dialog is cancelled).
    virtual MessagePresenter& messages() const;
    // The private folder of temporary document files; empty when there is none, and then no
    // temporary file may be written.
    virtual QString temporaryFolder() const = 0;
    // Path of the user's default style file.
    virtual QString defaultStylePath() const = 0;
    // The per-user data folder, one of the folders a container's music font may come from.
    virtual QString userDataFolder() const = 0;
    // The audio output, or null. A document takes its conductor off it before deleting it.
    virtual AudioLayer* audioOutput() const = 0;
    // The folder the save dialog starts in, and the folder of the user's last choice.
    virtual QString openSaveDirectory() const = 0;
    virtual void setOpenSaveDirectory(const QString& directory) = 0;
    // `document` entered playback mode; its cursor is already hidden.
    virtual void playbackModeEntered(Document& document) = 0;
    // `document` left playback mode; its cursor is shown again.
    virtual void playbackModeLeft(Document& document) = 0;
    // The smooth playing-cursor preference: the playing position is marked where it is (true)
    // or at the beat (false).
    virtual bool smoothPlayingCursor() const { return true; }
    // Where the playing position is shown outside the view (the status bar), or null.
    virtual PlaybackStatusDisplay* playbackStatusDisplay() const { return nullptr; }
    // The playing bar moved to `bar`: the tracks panel follows it.
    virtual void showPlayingBar(int /*bar*/) {}
    // The preference "Auto Switch Multitrack View": changing the display mode also switches
    // between the cursor's track and the full score.
    virtual bool forceMultiTrackOnHorizontalView() const { return false; }
    // The main window fills the screen: document views start without scroll bars.
    virtual bool isMainWindowFullScreen() const { return false; }
};
