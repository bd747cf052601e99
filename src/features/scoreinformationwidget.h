#pragma once

#include <QPointer>
#include <QWidget>

class ConfigDialog;
class QLabel;
class QLineEdit;
class QTabWidget;
class QTextEdit;

namespace kv {
class Score;
namespace evt {
struct PropertyChanged;
struct PropertiesChanged;
} // namespace evt
} // namespace kv

// The "Information" page of the score configuration dialog: the score's title, subtitle, artist,
// album, words, music, copyright, tab author, instructions and notice, kept up to date from the
// score's property events. The fields can be typed into but nothing is written to the score.
// Texts come from downloaded scores, so every field shows them as plain text. GUI thread only.
class ScoreInformationWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ScoreInformationWidget(QObject* feature);
    ~ScoreInformationWidget() override;

    // Adds this page to the dialog.
    void attachToConfigDialog(ConfigDialog* dialog);
    void detachFromConfigDialog();
    // Shows score and follows its property events; null keeps the texts and stops following.
    void setScore(kv::Score* score);
    kv::Score* score() const { return m_score; }
    QObject* feature() const { return m_feature; }

    // The field of a property id (0-5, 7-10), or null.
    QWidget* field(int property) const;
    // The field's text as shown.
    QString fieldText(int property) const;

    void onEvent(const kv::evt::PropertyChanged& event);
    void onEvent(const kv::evt::PropertiesChanged& event);

public slots:
    void onTitleTextEdited(const QString&) {}
    void onSubtitleTextEdited(const QString&) {}
    void onArtistTextEdited(const QString&) {}
    void onAlbumTextEdited(const QString&) {}
    void onWordsTextEdited(const QString&) {}
    void onMusicTextEdited(const QString&) {}
    void onCopyrightTextEdited(const QString&) {}
    void onTabberTextEdited(const QString&) {}
    void onInstructionsTextEdited(const QString&) {}
    void onNoticesTextEdited() {}

private:
    void setFieldText(int property, const QString& text);
    void unsubscribe();

    QObject* m_feature;
    kv::Score* m_score = nullptr;
    QPointer<ConfigDialog> m_dialog;
    QTabWidget* m_tabs = nullptr;
    QLineEdit* m_lines[11] = {};
    QTextEdit* m_copyright = nullptr;
    QTextEdit* m_notice = nullptr;
};
