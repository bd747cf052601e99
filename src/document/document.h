#pragma once

#include <QList>
#include <QObject>
#include <QString>

class DocumentView;

namespace kv {
class Score;
}
namespace wyn {
class Conductor;
}

// One open score: where it came from, its file names, whether it is modified and whether
// playback mode is on, and the views that show it. The score model and its conductor are
// created by loading; until loading exists a document carries names and flags only, and
// score() and conductor() stay null. Created without a parent; its views own it.
class Document : public QObject
{
    Q_OBJECT
public:
    // Origin kinds the shell tells apart.
    enum Origin
    {
        FromTemplate = 1,
        NewEmpty = 6,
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

    Document();
    ~Document() override;

    kv::Score* score() const { return m_score; }
    wyn::Conductor* conductor() const { return m_conductor; }

    const QString& fileName() const { return m_fileName; }
    const QString& absolutePath() const { return m_absolutePath; }
    const QString& originalPath() const { return m_originalPath; }
    // Folder + "/" + file name; empty when either part is empty.
    QString fullFileName() const;
    QString tmpFileName() const { return m_tmpFileName; }
    void setOriginalPath(const QString& path) { m_originalPath = path; }
    void setTmpFileName(const QString& name) { m_tmpFileName = name; }

    bool isModified() const { return m_modified; }
    bool isSaved() const { return m_state == Saved; }
    void setOrigin(int origin) { m_origin = origin; }
    int origin() const { return m_origin; }
    bool isLibraryScore() const { return m_origin == LibraryScore; }
    void setState(int state) { m_state = state; }
    int state() const { return m_state; }

    // False only while playback mode is on.
    bool isStopped() const { return m_stopped; }
    void enterPlaybackMode();
    void leavePlaybackMode();

    // The views that show this document, in the order they attached; not owned.
    const QList<DocumentView*>& views() const { return m_views; }
    void addView(DocumentView* view);
    void removeView(DocumentView* view);

public slots:
    // Saving scores is not available in this program: always false, nothing is written.
    bool save();
    void setModified(bool modified);
    // Splits `path` into the folder (only when absolute) and the file name.
    void setFullFileName(const QString& path);

signals:
    void playChanged(bool playing);
    void fileNameChanged(const QString& fileName);
    void documentModified(bool modified);

private:
    kv::Score* m_score = nullptr;
    wyn::Conductor* m_conductor = nullptr;
    int m_state = New;
    bool m_modified = false;
    int m_origin = 0;
    bool m_stopped = true;
    QString m_fileName;
    QString m_absolutePath;
    QString m_originalPath;
    QString m_tmpFileName;
    QList<DocumentView*> m_views;
};
