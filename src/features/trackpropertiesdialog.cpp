/*
 * Fills a form from the cursor's track and lets the caller read the result from the widgets. The
 * constructor works in a fixed order: build the widgets, add the colour swatches, load the track's
 * values, record the staff boxes' first states, and only then connect the boxes' signals. From
 * then on a change to a staff box goes through keepOneStaff() to updatePreview(). The colour is
 * held in m_colour, because several buttons and a colour dialog can set it, while the names,
 * counts and transposition are read from their widgets on demand.
 */
#include "features/trackpropertiesdialog.h"

#include "features/colorbtn.h"
#include "kv/core.h"
#include "kv/instrument.h"
#include "kv/instrumentcatalogue.h"
#include "kv/scorecursor.h"
#include "kv/stringedinstrument.h"
#include "kv/track.h"
#include "kv/trackview.h"
#include "kv/trackviewgroup.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <array>

namespace {

constexpr int ShortNameLength = 8;
constexpr QSize DialogSize{384, 298};

// Instruments that offer the same choice of string counts. One entry may hold several prefixes of
// equal length, such as "e-gtr" and "s-gtr"; the prefix is cut from the id that was looked up, so
// a change of count stays with the same kind of instrument.
struct StringCountFamily
{
    QStringList ids;
    QStringList counts;
    // Characters of an id before its string count: 5 for "e-gtr7", 3 for "bnj5". All ids of an
    // entry must agree on it.
    int prefixLength;
};

const QList<StringCountFamily>& stringCountFamilies()
{
    static const QList<StringCountFamily> families{
        {{"e-gtr6", "e-gtr7", "e-gtr8", "e-gtr12", "s-gtr6", "s-gtr7", "s-gtr8", "s-gtr12"},
         {"6", "7", "8"},
         5},
        {{"n-gtr6", "n-gtr7", "n-gtr8"}, {"6", "7", "8"}, 5},
        {{"e-bass4", "e-bass5", "e-bass6", "e-bass7", "f-bass4", "f-bass5", "f-bass6", "f-bass7",
          "s-bass4", "s-bass5", "s-bass6", "s-bass7"},
         {"4", "5", "6", "7"},
         6},
        {{"a-bass4", "a-bass5", "a-bass6"}, {"4", "5", "6"}, 6},
        {{"bnj4", "bnj5", "bnj6"}, {"4", "5", "6"}, 3},
    };
    return families;
}

// The octave items and the semitones they add.
const std::pair<const char*, int> Octaves[] = {
    {QT_TRANSLATE_NOOP("TrackPropertiesDialog", "Two octaves higher"), 24},
    {QT_TRANSLATE_NOOP("TrackPropertiesDialog", "One octave higher"), 12},
    {QT_TRANSLATE_NOOP("TrackPropertiesDialog", "Same octave"), 0},
    {QT_TRANSLATE_NOOP("TrackPropertiesDialog", "One octave lower"), -12},
    {QT_TRANSLATE_NOOP("TrackPropertiesDialog", "Two octaves lower"), -24},
};

// Six upper-case hex digits without the top byte, padded so that equal colours give equal palette
// keys: 0xFF becomes "0000FF".
QByteArray colourText(std::uint32_t rgb)
{
    return QByteArray::number(rgb & 0xffffff, 16).toUpper().rightJustified(6, '0');
}

const kv::TrackViewGroup* viewGroup(const kv::ScoreCursor* cursor)
{
    const kv::TrackView* view = cursor ? cursor->trackView() : nullptr;
    return view ? view->trackViewGroup() : nullptr;
}

} // namespace

// The three zones are polygons in the preview picture's pixels. Neighbours share their border
// points, such as (138, 31) between slash and standard or (118, 62) between standard and
// tablature, so a changed border point has to be changed in both.
TrackPropertiesDialog::TrackPropertiesDialog(kv::ScoreCursor* cursor, QWidget* parent)
    : QDialog(parent), m_cursor(cursor),
      m_slashZone(
          QList<QPoint>{{0, 0}, {0, 21}, {138, 31}, {194, 21}, {231, 31}, {264, 20}, {264, 0}}),
      m_standardZone(QList<QPoint>{
          {0, 21}, {0, 62}, {118, 62}, {264, 68}, {264, 20}, {231, 31}, {194, 21}, {138, 31}}),
      m_tablatureZone(QList<QPoint>{{0, 62}, {0, 96}, {264, 96}, {264, 68}, {118, 62}})
{
    buildForm();
    setWindowModality(Qt::WindowModal);

    const kv::Track* track = cursor ? cursor->track() : nullptr;
    const auto& rgb = track ? track->color() : std::array<std::uint8_t, 3>{255, 255, 255};
    const QColor trackColour(rgb[0], rgb[1], rgb[2]);
    buildSwatches(trackColour);
    // The items were added from the same table in the same order, so index i fits both.
    // transposition() reads this number back through currentData().
    for (int i = 0; i < m_octave->count(); ++i)
        m_octave->setItemData(i, Octaves[i].second);

    if (track) {
        m_fullName->setText(QString::fromStdString(track->name()));
        m_shortName->setText(QString::fromStdString(track->shortName()));
        const auto [note, octave] = splitTransposition(track->standardNotationSounding().semitones);
        // A transposition beyond the five octaves leaves a note outside 0 to 11, and the box then
        // shows no note: 40 semitones split into note 16, which becomes -1.
        m_noteName->setCurrentIndex(note >= 0 && note < m_noteName->count() ? note : -1);
        m_octave->setCurrentIndex(octave);
    }
    // Until a colour is picked, color() returns the track's own, or white without a track.
    m_colour = trackColour;

    // The type is a set of bits, so the flag is tested rather than compared. For other tracks the
    // string count and staff boxes are disabled, which also makes isStaffChanged() false for them.
    const bool stringed = track && (track->type() & kv::Instrument::Stringed) != 0;
    for (QWidget* widget : std::initializer_list<QWidget*>{m_stringCountLabel, m_stringCount,
                                                           m_slash, m_standard, m_tablature})
        widget->setEnabled(stringed);
    const kv::TrackViewGroup* group = viewGroup(cursor);
    m_standard->setChecked(group && group->hasStandardNotation());
    if (stringed) {
        const kv::StringedInstrument* instrument = track->stringedInstrument();
        // An instrument outside the families has no alternative counts, so only the count controls
        // are switched off and the staff boxes stay usable.
        if (!instrument || !fillStringCounts(QString::fromStdString(track->instrument()->id()),
                                             instrument->stringCount())) {
            m_stringCountLabel->setEnabled(false);
            m_stringCount->setEnabled(false);
        }
        m_slash->setChecked(group && group->hasSlash());
        m_tablature->setChecked(group && group->hasTablature());
    }
    // Taken once the boxes hold the track's state; isStaffChanged() compares against these values.
    m_initial[Slash] = m_slash->isChecked();
    m_initial[Standard] = m_standard->isChecked();
    m_initial[Tablature] = m_tablature->isChecked();

    // The unpainted picture is kept because updatePreview() starts from it each time.
    m_previewBase = m_preview->pixmap();
    updatePreview();
    setFixedSize(DialogSize);
    // Connected last: during the set-up above, a box switched while the others are still empty
    // would otherwise run keepOneStaff() on a half-filled form.
    connect(m_slash, &QCheckBox::stateChanged, this, &TrackPropertiesDialog::onShowSlashChanged);
    connect(m_standard, &QCheckBox::stateChanged, this,
            &TrackPropertiesDialog::onShowStdNotationChanged);
    connect(m_tablature, &QCheckBox::stateChanged, this,
            &TrackPropertiesDialog::onShowTablatureChanged);
}

TrackPropertiesDialog::~TrackPropertiesDialog() = default;

void TrackPropertiesDialog::buildForm()
{
    setWindowTitle(tr("Track Properties"));
    m_fullNameLabel = new QLabel(tr("Full Name:"), this);
    m_fullNameLabel->setObjectName(QStringLiteral("fullNameLabel"));
    m_shortNameLabel = new QLabel(tr("Short Name:"), this);
    m_shortNameLabel->setObjectName(QStringLiteral("shortNameLabel"));
    m_stringCountLabel = new QLabel(tr("String count"), this);
    m_stringCountLabel->setObjectName(QStringLiteral("stringCountLabel"));
    m_fullName = new QLineEdit(this);
    m_fullName->setObjectName(QStringLiteral("fullNameLineEdit"));
    m_shortName = new QLineEdit(this);
    m_shortName->setObjectName(QStringLiteral("shortNameLineEdit"));
    // The line edit also cuts a longer text set from code, so a stored short name of more than
    // eight characters appears shortened.
    m_shortName->setMaxLength(ShortNameLength);
    m_stringCount = new QComboBox(this);
    m_stringCount->setObjectName(QStringLiteral("stringCountComboBox"));

    auto* colourLabel = new QLabel(tr("Color"), this);
    colourLabel->setObjectName(QStringLiteral("label_2"));
    m_colourBox = new QGroupBox(this);
    m_colourBox->setObjectName(QStringLiteral("colorGroupBox"));
    m_colourBox->setMinimumSize(360, 19);
    m_colourBox->setStyleSheet(QStringLiteral("QGroupBox{border-style:none;}"));

    auto* staves = new QGroupBox(tr("Staves"), this);
    staves->setObjectName(QStringLiteral("groupBox"));
    m_slash = new QCheckBox(tr("Slash"), staves);
    m_slash->setObjectName(QStringLiteral("slashNotationCheckBox"));
    m_standard = new QCheckBox(tr("Standard"), staves);
    m_standard->setObjectName(QStringLiteral("stdNotationCheckBox"));
    m_tablature = new QCheckBox(tr("Tab"), staves);
    m_tablature->setObjectName(QStringLiteral("tabNotationCheckBox"));
    m_preview = new QLabel(staves);
    m_preview->setObjectName(QStringLiteral("stavesPreview"));
    m_preview->setPixmap(
        QPixmap(QStringLiteral(":/track_properties/dialogs/tracks_properties/staves_preview.png")));
    auto* boxes = new QVBoxLayout;
    boxes->addWidget(m_slash);
    boxes->addWidget(m_standard);
    boxes->addWidget(m_tablature);
    auto* stavesLayout = new QHBoxLayout(staves);
    stavesLayout->addLayout(boxes);
    stavesLayout->addWidget(m_preview);

    auto* transposing = new QGroupBox(tr("Transposing instrument"), this);
    transposing->setObjectName(QStringLiteral("groupBox_2"));
    auto* soundsAs = new QLabel(tr("Notated middle C sounds as"), transposing);
    soundsAs->setObjectName(QStringLiteral("label"));
    m_noteName = new QComboBox(transposing);
    m_noteName->setObjectName(QStringLiteral("noteName"));
    // The twelve notes of the octave from C, flats for the black keys.
    const char* const noteNames[] = {QT_TR_NOOP("C"),  QT_TR_NOOP("Db"), QT_TR_NOOP("D"),
                                     QT_TR_NOOP("Eb"), QT_TR_NOOP("E"),  QT_TR_NOOP("F"),
                                     QT_TR_NOOP("Gb"), QT_TR_NOOP("G"),  QT_TR_NOOP("Ab"),
                                     QT_TR_NOOP("A"),  QT_TR_NOOP("Bb"), QT_TR_NOOP("B")};
    // An item's index is its note's distance from C in semitones, which transposition() and
    // splitTransposition() count on: Bb is 10.
    for (const char* name : noteNames)
        m_noteName->addItem(tr(name));
    m_octave = new QComboBox(transposing);
    m_octave->setObjectName(QStringLiteral("octave"));
    for (const auto& [text, semitones] : Octaves)
        m_octave->addItem(tr(text));
    auto* transposingLayout = new QHBoxLayout(transposing);
    transposingLayout->addWidget(soundsAs);
    transposingLayout->addWidget(m_noteName);
    transposingLayout->addWidget(m_octave);

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_buttons->setObjectName(QStringLiteral("buttonBox"));
    // Both buttons only close the dialog with a result; no choice is written to the track here.
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(6, 6, 6, 6);
    grid->setVerticalSpacing(3);
    grid->addWidget(m_fullNameLabel, 0, 0);
    grid->addWidget(m_fullName, 0, 1, 1, 3);
    grid->addWidget(m_shortNameLabel, 1, 0);
    grid->addWidget(m_shortName, 1, 1);
    grid->addWidget(m_stringCountLabel, 1, 2, Qt::AlignRight);
    grid->addWidget(m_stringCount, 1, 3);
    grid->addWidget(colourLabel, 2, 0, 1, 4);
    grid->addWidget(m_colourBox, 3, 0, 1, 4);
    grid->addWidget(staves, 4, 0, 1, 4);
    grid->addWidget(transposing, 5, 0, 1, 4);
    grid->addWidget(m_buttons, 6, 0, 1, 4);
}

// Offers the colours that the instrument catalogue uses at its three levels: family, type and
// instrument. The track's colour is checked among them, or shown on the custom button when the
// catalogue does not have it.
void TrackPropertiesDialog::buildSwatches(const QColor& trackColour)
{
    for (const kv::UserFriendlyFamily& family : kv::Core::instance().instrumentFamilies()) {
        QList<std::uint32_t> colours{family.color};
        for (const kv::UserFriendlyType& type : family.types) {
            colours.append(type.color);
            for (const kv::UserFriendlyInstrument& instrument : type.instruments)
                colours.append(instrument.color);
        }
        for (std::uint32_t rgb : colours) {
            const QByteArray text = colourText(rgb);
            // Many instruments share a colour; the map keeps one button for each. Being a QMap, it
            // also sorts by key, so the swatches run left to right in the order of their hex
            // texts.
            if (!m_palette.contains(QString::fromLatin1(text)))
                m_palette.insert(QString::fromLatin1(text), new ColorBtn(text));
        }
    }
    int x = 0;
    bool checked = false;
    for (ColorBtn* swatch : std::as_const(m_palette)) {
        connect(swatch, &QPushButton::clicked, this, &TrackPropertiesDialog::onColorChanged);
        // The buttons were created without a parent; from here on the group box owns and deletes
        // them. The map only points to them.
        swatch->setParent(m_colourBox);
        swatch->setGeometry(QRect(QPoint(x, 0), swatch->sizeHint()));
        x += swatch->sizeHint().width();
        if (swatch->colour().rgb() == trackColour.rgb()) {
            swatch->setChecked(true);
            checked = true;
        }
    }
    m_customColour = new CustomColorBtn(m_colourBox);
    // No swatch matched, so the custom button stands for the track's colour.
    if (!checked) {
        m_customColour->setChecked(true);
        m_customColour->setColourText(ColorBtn::textOf(trackColour));
    }
    connect(m_customColour, &QPushButton::clicked, this,
            &TrackPropertiesDialog::onCustomColorDialogRequested);
    // x has grown to the total width of the swatches, which puts the custom button right after the
    // last one.
    m_customColour->setGeometry(QRect(QPoint(x, 0), m_customColour->sizeHint()));
    m_colourBox->setStyleSheet(QStringLiteral("QGroupBox { border-style:none; }"));
}

// Looks the id up in each family in turn. For "s-bass5" it returns 4, 5, 6 and 7 and sets the
// family to "s-bass".
QStringList TrackPropertiesDialog::stringCountChoices(const QString& instrumentId, QString* family)
{
    for (const StringCountFamily& f : stringCountFamilies()) {
        if (f.ids.contains(instrumentId)) {
            if (family)
                *family = instrumentId.left(f.prefixLength);
            return f.counts;
        }
    }
    // Cleared so that the caller does not keep the prefix of an earlier lookup.
    if (family)
        family->clear();
    return {};
}

// Also stores the prefix in m_family, from which instrumentId() later builds the new id. Returns
// false, with the box left empty, when the instrument has no choice of counts.
bool TrackPropertiesDialog::fillStringCounts(const QString& instrumentId, int strings)
{
    const QStringList counts = stringCountChoices(instrumentId, &m_family);
    if (counts.isEmpty())
        return false;
    m_stringCount->addItems(counts);
    // A count that is not offered gives index -1, which leaves the box without a selection.
    m_stringCount->setCurrentIndex(counts.indexOf(QString::number(strings)));
    return true;
}

// The second number is a row of the Octaves table, where row 2 is the same octave. For -24 to 35
// the note lands in 0 to 11: -2 gives {10, 3}, Bb one octave lower, and 14 gives {2, 1}, D one
// octave higher. On each side the outer range must be tested first, since -13 is also below 0 and
// 24 also above 11.
std::pair<int, int> TrackPropertiesDialog::splitTransposition(int t)
{
    if (t < -12)
        return {t + 24, 4};
    if (t < 0)
        return {t + 12, 3};
    if (t > 23)
        return {t - 24, 0};
    if (t > 11)
        return {t - 12, 1};
    return {t, 2};
}

QString TrackPropertiesDialog::fullName() const
{
    return m_fullName->text();
}

QString TrackPropertiesDialog::shortName() const
{
    return m_shortName->text();
}

bool TrackPropertiesDialog::showSlash() const
{
    return m_slash->isChecked();
}

bool TrackPropertiesDialog::showStdNotation() const
{
    return m_standard->isChecked();
}

bool TrackPropertiesDialog::showTablature() const
{
    return m_tablature->isChecked();
}

QCheckBox* TrackPropertiesDialog::staffCheckBox(Staff staff) const
{
    switch (staff) {
    case Slash:
        return m_slash;
    case Standard:
        return m_standard;
    case Tablature:
        return m_tablature;
    }
    return nullptr;
}

bool TrackPropertiesDialog::isStaffChanged(Staff staff) const
{
    const QCheckBox* box = staffCheckBox(staff);
    // The box's enabled state counts too: a staff the user could not switch is never reported as
    // changed.
    return box->isEnabled() && box->isChecked() != m_initial[staff];
}

bool TrackPropertiesDialog::isStringCountEditable() const
{
    return m_stringCount->isEnabled();
}

unsigned TrackPropertiesDialog::stringCount() const
{
    // Without a selection the text is empty and does not parse, which yields 0.
    return m_stringCount->currentText().toUInt();
}

QString TrackPropertiesDialog::instrumentId() const
{
    return QStringLiteral("%1%2").arg(m_family).arg(stringCount());
}

// Reverses splitTransposition(): Bb is index 10 and one octave lower is -12, together -2.
int TrackPropertiesDialog::transposition() const
{
    return m_noteName->currentIndex() + m_octave->currentData().toInt();
}

QList<ColorBtn*> TrackPropertiesDialog::swatches() const
{
    QList<ColorBtn*> all = m_palette.values();
    all.append(m_customColour);
    return all;
}

void TrackPropertiesDialog::onColorChanged()
{
    // The clicked button is known only through sender(), so the slot has an effect only when a
    // swatch's signal calls it; a direct call leaves the colour as it is.
    if (const auto* swatch = qobject_cast<const ColorBtn*>(sender()))
        m_colour = swatch->colour();
}

void TrackPropertiesDialog::onCustomColorDialogRequested()
{
    const QColor chosen = QColorDialog::getColor(m_colour, this);
    // Cancelling the colour dialog returns an invalid colour, and the earlier choice stays.
    if (!chosen.isValid())
        return;
    m_colour = chosen;
    m_customColour->setColourText(ColorBtn::textOf(chosen));
}

void TrackPropertiesDialog::keepOneStaff(QCheckBox* off, QCheckBox* other1, QCheckBox* other2,
                                         QCheckBox* fallback)
{
    if (!off->isChecked() && !other1->isChecked() && !other2->isChecked()) {
        // Keeps the fallback's own stateChanged slot from running inside this one, so the preview
        // is painted once, below, with the final states.
        const QSignalBlocker blocker(fallback);
        fallback->setChecked(true);
    }
    // Runs for every change, also when a box was switched on and no fallback was needed.
    updatePreview();
}

void TrackPropertiesDialog::onShowSlashChanged(int)
{
    // Tablature steps in when slash was the last staff shown.
    keepOneStaff(m_slash, m_tablature, m_standard, m_tablature);
}

void TrackPropertiesDialog::onShowStdNotationChanged(int)
{
    keepOneStaff(m_standard, m_tablature, m_slash, m_tablature);
}

void TrackPropertiesDialog::onShowTablatureChanged(int)
{
    // The fallback has to differ from the box just switched off, or the user's click would be
    // undone at once. Switching off tablature as the last staff therefore checks standard.
    keepOneStaff(m_tablature, m_standard, m_slash, m_standard);
}

void TrackPropertiesDialog::updatePreview()
{
    // Starting from the untouched base matters because the veil is translucent: painting over the
    // previous result would make it denser with each change and never clear a staff that is
    // switched on again.
    QImage image = m_previewBase.toImage().convertToFormat(QImage::Format_ARGB32);
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    // An alpha of 204 out of 255 covers 80 percent, so a hidden staff stays faintly visible.
    painter.setBrush(QColor(0xF5, 0xF5, 0xF5, 204));
    const std::pair<const QCheckBox*, const QPolygon*> zones[] = {
        {m_slash, &m_slashZone}, {m_standard, &m_standardZone}, {m_tablature, &m_tablatureZone}};
    for (const auto& [box, zone] : zones) {
        // Only the zones of unchecked staves are veiled; shown staves keep the picture as it is.
        if (!box->isChecked())
            painter.drawPolygon(*zone);
    }
    // Painting has to be finished before the image is shared with m_previewImage and turned into a
    // pixmap.
    painter.end();
    m_previewImage = image;
    m_preview->setPixmap(QPixmap::fromImage(image));
}
