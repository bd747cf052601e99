#pragma once

#include "featurekit/featurecontext.h"
#include "featurekit/killerfeature.h"
#include <QStringList>

// Opening scores and installing sound banks.
class OpenFileFeature : public KillerFeature
{
    Q_OBJECT
public:
    OpenFileFeature();
    ~OpenFileFeature() override;

    // Dropped files that are not sound banks; opening them by drop is not offered.
    void openDroppedFiles(const QStringList& paths);
    // Installs dropped sound-bank files. Bank installation comes with the sound engine; until
    // then the user is told it is not available and soundBankInstallRequested reports the files.
    void installSoundBankFile(const QStringList& paths);
    // Remembers the path of the active document in the user settings ("ActiveDocFilePath").
    void setActiveDocFilePath(const QString& path);
    // True when the property register sets a limit ("/ui/widgets/tabbar/max_opened_files") and
    // the main window shows at least that many documents. False without a limit or a window.
    bool isMaxOpenedDocumentsReached() const;

signals:
    void soundBankInstallRequested(const QStringList& paths);
};
