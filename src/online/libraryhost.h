#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <functional>

class AudioLayer;
class Document;
class MessagePresenter;

// What the library view and its page bridge need of the program around them: the open
// documents and their tabs, the document loader, the audio output, and the library feature's
// own operations that the pages may ask for. The online-library feature implements it; tests
// give a double. GUI thread only.
class LibraryHost
{
public:
    virtual ~LibraryHost();

    // The documents of the window's tabs, in tab order.
    virtual QList<Document*> openDocuments() const = 0;
    // Makes the tab at `index` of openDocuments() the current one.
    virtual void showDocumentTab(int index) = 0;
    // Asks to open a fetched library score as a document ("Plenora document", the library's
    // defaults) in its turn, after whatever else was asked to open before it. `opened` is told
    // the document, or null when nothing was opened, once the score had its turn (at once when
    // nothing else waits); it is not told when the program closes first.
    virtual void loadLibraryScore(const QByteArray& file, int resourceId,
                                  std::function<void(Document*)> opened) = 0;
    // True, after telling the user, when no further document may be opened (the limit of open
    // documents is reached).
    virtual bool refusesAnotherDocument() { return false; }
    // The audio output, or null when there is none.
    virtual AudioLayer* audioOutput() const = 0;
    // The language code of the user interface ("fr_FR"), empty when none was chosen.
    virtual QString languageCode() const { return {}; }
    // Where the view's message boxes go; by default nowhere (each box takes its escape choice).
    virtual MessagePresenter& messages() const;
    // The ids of the sound banks of the score core library, in its order; the library is told
    // about them when it is entered.
    virtual QStringList installedBankIds() const;

    // The pages' requests, checked by the bridge before they come here.
    // Opens the score with that library id; false when nothing could be started.
    virtual bool openLibraryScore(int id) = 0;
    // Shows the library page (true) or the documents (false).
    virtual void setLibraryPageVisible(bool visible) = 0;
    // Starts the updater when updates are known; the user confirms first.
    virtual void launchUpdater() = 0;
};
