#pragma once

#include <QColor>
#include <QDialog>
#include <QMap>
#include <QPixmap>
#include <QPolygon>

#include <utility>

class ColorBtn;
class CustomColorBtn;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace kv {
class ScoreCursor;
}

// Shows the properties of the cursor's track and collects the user's changes: full and short
// name, string count (stringed instruments of a family with several counts), colour, shown
// staves and the transposition of the standard notation. It changes nothing itself: the track
// properties feature reads the choices after acceptance. Window-modal; GUI thread only.
class TrackPropertiesDialog : public QDialog
{
    Q_OBJECT
public:
    enum Staff
    {
        Slash,
        Standard,
        Tablature,
    };

    TrackPropertiesDialog(kv::ScoreCursor* cursor, QWidget* parent = nullptr);
    ~TrackPropertiesDialog() override;

    QString fullName() const;
    QString shortName() const;
    QColor color() const { return m_colour; }
    bool showSlash() const;
    bool showStdNotation() const;
    bool showTablature() const;
    // The user may change the staff's box and its state differs from the one shown at first.
    bool isStaffChanged(Staff staff) const;
    bool isStringCountEditable() const;
    // The chosen string count; 0 when none is chosen.
    unsigned stringCount() const;
    // The family prefix followed by the chosen string count ("e-gtr8").
    QString instrumentId() const;
    // Semitones of the chosen note and octave.
    int transposition() const;

    // The string counts offered for an instrument id, with its family prefix; none for an id
    // whose family has a single count.
    static QStringList stringCountChoices(const QString& instrumentId, QString* family = nullptr);
    // The noteName index and octave item showing a transposition.
    static std::pair<int, int> splitTransposition(int semitones);

    QLineEdit* fullNameLineEdit() const { return m_fullName; }
    QLineEdit* shortNameLineEdit() const { return m_shortName; }
    QComboBox* stringCountComboBox() const { return m_stringCount; }
    QComboBox* noteNameComboBox() const { return m_noteName; }
    QComboBox* octaveComboBox() const { return m_octave; }
    QCheckBox* staffCheckBox(Staff staff) const;
    QLabel* stavesPreview() const { return m_preview; }
    // The swatches in palette order, then the custom one.
    QList<ColorBtn*> swatches() const;
    CustomColorBtn* customColorButton() const { return m_customColour; }
    // The preview as last painted.
    const QImage& previewImage() const { return m_previewImage; }

public slots:
    void onShowSlashChanged(int state);
    void onShowStdNotationChanged(int state);
    void onShowTablatureChanged(int state);
    void onCustomColorDialogRequested();
    void onColorChanged();

private:
    void buildForm();
    void buildSwatches(const QColor& trackColour);
    bool fillStringCounts(const QString& instrumentId, int strings);
    // Keeps at least one staff: when `off` was switched off with both `others` off, `fallback`
    // is checked again without a signal.
    void keepOneStaff(QCheckBox* off, QCheckBox* other1, QCheckBox* other2, QCheckBox* fallback);
    void updatePreview();

    kv::ScoreCursor* m_cursor;
    QColor m_colour;
    QString m_family;
    QMap<QString, ColorBtn*> m_palette;
    CustomColorBtn* m_customColour = nullptr;
    QPolygon m_slashZone;
    QPolygon m_standardZone;
    QPolygon m_tablatureZone;
    QPixmap m_previewBase;
    QImage m_previewImage;
    bool m_initial[3] = {false, false, false};

    QLabel* m_fullNameLabel;
    QLabel* m_shortNameLabel;
    QLabel* m_stringCountLabel;
    QLineEdit* m_fullName;
    QLineEdit* m_shortName;
    QComboBox* m_stringCount;
    QGroupBox* m_colourBox;
    QCheckBox* m_slash;
    QCheckBox* m_standard;
    QCheckBox* m_tablature;
    QLabel* m_preview;
    QComboBox* m_noteName;
    QComboBox* m_octave;
    QDialogButtonBox* m_buttons;
};
