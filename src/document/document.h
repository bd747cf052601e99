#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

class DocumentHost;
class DocumentView;
class MessagePresenter;

namespace filesystem {
class FileHandle;
}
namespace kv {
class Score;
namespace evt {
struct ScoreChanged;
struct ScoreCursorMoved;
} // namespace evt
} // namespace kv
namespace wyn {
class Conductor;
}

// One open score: owns the score model and the conductor that plays it, knows where the score
// came from (origin, file names, the raw bytes of a native container), whether it is modified
// and whether playback mode is on, and lists the views that show it. Created without a parent;
// its views own it. GUI thread only; loading alone hands the reading of the score and the
// filling of the conductor to a worker for a while.
// It reaches the application through the DocumentHost it is made with and announces through its
// signals.
//
// Operations are spread over document.cpp (loading, new documents, names, views, cursor moves,
// playback mode, closing, the save slots and the temporary copy), documentsave.cpp (writing the
// score and copying the engine settings into it) and documentstop.cpp (placing the cursor where
// the conductor stands).
class Document : public QObject
{
    Q_OBJECT
public:
    // Origin kinds the shell tells apart. Nothing sets the kinds 7 to 9 yet; their names say how
    // the window names such a document (documentnaming.h).
    enum Origin
    {
        FromTemplate = 1,
        NewEmpty = 6,
        // The original path names the template file the score came from.
        TemplateOriginal = 7,
        // Named after the original path while loading, after the file name once loaded.
        OriginalFileName = 8,
        // The file name carries a 7-character prefix and a 4-character extension.
        PrefixedFileName = 9,
        LibraryScore = 10,
        OpenedFile = 11,
    };
    // Document states; isSaved() tests for Saved, which nothing sets.
    enum State
    {
        New = 0,
        Loading = 1,
        Loaded = 2,
        Saved = 3,
    };

    // Format code of the native container importer ("kvx").
    static constexpr std::uint32_t NativeFormatCode = 0x6B767800;
    // Native containers above this size are refused.
    static constexpr qint64 MaxNativeFileSize = qint64(256) << 20;
    // Files of any format above this size are refused unread.
    static constexpr qint64 MaxScoreFileSize = qint64(256) << 20;

    // `host` (not owned, may be null) is the program around the document and must outlive it;
    // without one the document works alone: no temporary folder, no default style, no audio
    // output, no window to tell.
    explicit Document(DocumentHost* host = nullptr);
    ~Document() override;

    DocumentHost* host() const { return m_host; }
    // Where this document's message boxes and file dialogs go: the host's presenter, or one that
    // shows nothing when there is no host.
    MessagePresenter& messages() const;

    // Builds the score through the core's importers from an open file, then the conductor; the
    // score is read and the conductor filled on a worker thread while the GUI thread keeps the
    // waiting widget alive and serves events (the caller keeps the handle meanwhile). On failure
    // shows "Load Error" with the file's name and the reason, and answers false; whatever was
    // created stays owned by the document. The modified flag is false afterwards in both cases.
    bool load(filesystem::FileHandle* handle, const QString& fileName = QString());
    // The first line of the "Load Error" box: the format the file was read as, or none when no
    // importer recognised it.
    static QString loadErrorHeading(std::uint32_t formatCode);
    // Shows the load warnings of a score loaded without some of its notes in a "Load Warning"
    // box; nothing when there are none. The loader calls it once the score's tab is there.
    void showLoadWarnings();
    // Replaces the document with an empty score and its conductor, named "No Name <n>" with a
    // process-wide counter. Always true.
    bool newDocument();

    kv::Score* score() const { return m_score.get(); }
    wyn::Conductor* conductor() const { return m_conductor.get(); }

    const QString& fileName() const { return m_fileName; }
    const QString& absolutePath() const { return m_absolutePath; }
    const QString& originalPath() const { return m_originalPath; }
    // Folder + "/" + file name; empty when either part is empty.
    QString fullFileName() const;
    QString tmpFileName() const { return m_tmpFileName; }
    void setOriginalPath(const QString& path) { m_originalPath = path; }
    void setTmpFileName(const QString& name) { m_tmpFileName = name; }
    // True for a ".kvx" or ".kvt" file in an existing absolute folder.
    bool isNativeFile() const { return m_nativeFile; }
    // The whole content of a loaded native container.
    const QByteArray& rawBytes() const { return m_rawBytes; }
    // Format code of the importer that recognised the loaded file; 0 when none did.
    std::uint32_t formatCode() const { return m_formatCode; }

    bool isModified() const { return m_modified; }
    bool isSaved() const { return m_state == Saved; }
    void setOrigin(int origin) { m_origin = origin; }
    int origin() const { return m_origin; }
    bool isLibraryScore() const { return m_origin == LibraryScore; }
    void setState(int state) { m_state = state; }
    int state() const { return m_state; }
    int preferredTrackCount() const { return m_preferredTrackCount; }
    void setPreferredTrackCount(int count) { m_preferredTrackCount = count; }
    int savedCursorTrackIndex() const { return -1; }

    // False only while playback mode is on.
    bool isStopped() const { return m_stopped; }
    void enterPlaybackMode();
    void leavePlaybackMode();
    // Leaves playback mode and puts the score cursor where the conductor stands, then announces
    // the cursor move (SeekConductor) and emits stoppedEvent().
    void stop();
    // Places the score cursor on the beat of its track and voice nearest after (or at) the
    // conductor's position; false when that position has no bar (documentstop.cpp).
    bool moveCursorToConductor();

    // The views that show this document, in the order they attached; not owned.
    const QList<DocumentView*>& views() const { return m_views; }
    // Appends the view; a view of a native document first reads its settings from the
    // container (the file when the document names one, else the kept bytes).
    void addView(DocumentView* view);
    void removeView(DocumentView* view);
    // The kept bytes are a native container.
    bool hasNativeContainerBytes() const;
    // Gives every attached view the user's default style.
    void applyDefaultStyleToViews();

    // Moves the score cursor to a track (and bar); when the first view shows the full score and
    // hides that track, it first shows the track's own view.
    void moveCursorToTrack(int track, bool extendSelection);
    void moveCursorToTrackAndBar(int track, int bar, bool extendSelection);

    // Copies the conductor's master and per-track effect settings into the score. The output must
    // not be playing the conductor.
    void copyEngineSettingsToScore();

    // Score events the document listens to; they change nothing here.
    void onEvent(const kv::evt::ScoreChanged& event);
    void onEvent(const kv::evt::ScoreCursorMoved& event);

public slots:
    // Unsubscribes from the score, then deletes the conductor and the score. A second call does
    // nothing.
    void close();
    void closeForced();
    // Saving scores is not available in this program: always false, nothing is written.
    bool save();
    // Asks for a file name and remembers its folder, but saves nothing either.
    bool saveAs();
    bool saveAs(const QString& fileName);
    bool saveAsTemplate();
    // Writes the score to the temporary file name in the program's temporary folder, with the
    // document's signals blocked; failures are dropped. The names are restored afterwards.
    void createTmpFile();
    void setModified(bool modified);
    // Splits `path` into the folder (only when absolute) and the file name.
    void setFullFileName(const QString& path);

signals:
    void tempoModifierChanged(float modifier);
    void aboutToPlayEvent();
    void pausedEvent();
    void stoppedEvent();
    void playBeatRequest();
    void playChanged(bool playing);
    void stopChanged();
    void seekChanged(int bar, int beat);
    void fileNameChanged(const QString& fileName);
    void documentModified(bool modified);
    // The score was written to `path` (not announced for the temporary copy).
    void documentSaved(const QString& path);
    void commandPushed();

protected:
    // The conductor that load() builds and fills for the score.
    virtual std::unique_ptr<wyn::Conductor> createConductor();

private:
    // The score read from the file by the importer that recognises it (the format is found
    // once and kept in formatCode()); a native container is read once, its bytes kept and its
    // side entries read. Throws kv::CoreException. Runs on a worker thread while load() waits:
    // it sets the format code, the kept bytes and the preferred track count, and nothing else.
    std::unique_ptr<kv::Score> readScore(filesystem::FileHandle& handle);
    // Views attached before a load show the new score: those of a native container read its
    // settings from the kept bytes, the others take the default style.
    void showLoadedScoreInViews();
    // Writes the score to the full file name: a native container with its side entries for
    // ".kvx" and ".kvt", the score alone otherwise. The file is replaced only once everything
    // was written. Throws kv::CoreException.
    void _saveScore();
    void buildConductor();
    void subscribe();
    void unsubscribe();
    void updateNativeFileFlag();
    // Shows the track's own view in the first view when its full score hides the track.
    void showTrackForCursor(int track);

    std::unique_ptr<kv::Score> m_score;
    // Deleted before the score it plays.
    std::unique_ptr<wyn::Conductor> m_conductor;
    int m_state = New;
    bool m_modified = false;
    bool m_nativeFile = false;
    int m_origin = 0;
    bool m_stopped = true;
    int m_preferredTrackCount = 0;
    QString m_fileName;
    QString m_absolutePath;
    QString m_originalPath;
    QString m_tmpFileName;
    QByteArray m_rawBytes;
    std::uint32_t m_formatCode = 0;
    QList<DocumentView*> m_views;
    DocumentHost* m_host = nullptr;
};
