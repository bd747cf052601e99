/*
 * Builds one label and one edit field for each shown score property, and fills them from the
 * score. The Fields table drives the construction, and the property id then serves as the key for
 * reading, writing and events. setScore() copies the current texts and subscribes to the score's
 * property events, and the onEvent() handlers refresh single fields or the whole set. All writing
 * goes through setFieldText(), which ignores ids without a field. The score is held by a plain
 * pointer, so setScore(nullptr) has to come before the score is destroyed.
 */
#include "features/scoreinformationwidget.h"

#include "features/configdialog.h"
#include "kv/score.h"
#include "kv/scoreevents.h"

#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// These two properties get multi-line QTextEdit fields; the others are single lines kept in
// m_lines.
constexpr int CopyrightId = 7;
constexpr int NoticeId = 10;

// Label, object names and grid row of each shown property, in property order.
struct FieldSpec
{
    // An index into m_lines as well as the score's property id, so it must stay within 0 to 10.
    int property;
    const char* label;
    const char* labelName;
    const char* fieldName;
    int row;
};
// The id is not the grid row: property 7 sits in row 9, and rows 2, 5, 8, 10 and 12 are unused.
// QT_TRANSLATE_NOOP only marks the labels for translation; the constructor's tr() translates them,
// so the context must match the class name.
constexpr FieldSpec Fields[] = {
    {0, QT_TRANSLATE_NOOP("ScoreInformationWidget", "Title"), "titleLabel", "titleLineEdit", 0},
    {1, QT_TRANSLATE_NOOP("ScoreInformationWidget", "Subtitle"), "subtitleLabel",
     "subtitleLineEdit", 1},
    {2, QT_TRANSLATE_NOOP("ScoreInformationWidget", "Artist"), "artistLabel", "artistLineEdit", 3},
    {3, QT_TRANSLATE_NOOP("ScoreInformationWidget", "Album"), "albumLabel", "albumLineEdit", 4},
    {4, QT_TRANSLATE_NOOP("ScoreInformationWidget", "Words"), "wordsLabel", "wordsLineEdit", 6},
    {5, QT_TRANSLATE_NOOP("ScoreInformationWidget", "Music"), "musicLabel", "musicLineEdit", 7},
    {7, QT_TRANSLATE_NOOP("ScoreInformationWidget", "Copyright"), "copyrightLabel",
     "copyrightLineEdit", 9},
    {8, QT_TRANSLATE_NOOP("ScoreInformationWidget", "Tab"), "tabLabel", "tabLineEdit", 11},
    {9, QT_TRANSLATE_NOOP("ScoreInformationWidget", "Instructions"), "instructionsLabel",
     "instructionsLineEdit", 13},
    {10, QT_TRANSLATE_NOOP("ScoreInformationWidget", "Notice"), "noticeLabel", "noticeTextEdit",
     14},
};

// Must agree with the Fields table. An id accepted here but absent there would make field() return
// null.
bool isShown(int property)
{
    return property >= 0 && property <= 10 && property != 6;
}

} // namespace

ScoreInformationWidget::ScoreInformationWidget(QObject* feature) : m_feature(feature)
{
    setWindowTitle(tr("Form"));
    auto* outer = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabWidget"));
    outer->addWidget(m_tabs);
    auto* tab = new QWidget();
    m_tabs->addTab(tab, tr("Score Information"));
    auto* grid = new QGridLayout(tab);
    grid->setObjectName(QStringLiteral("gridLayout_2"));
    grid->setContentsMargins(9, 9, 9, 9);
    grid->setVerticalSpacing(3);

    QList<QWidget*> focusOrder;
    for (const FieldSpec& entry : Fields) {
        auto* label = new QLabel(tr(entry.label), tab);
        label->setObjectName(QLatin1String(entry.labelName));
        QFont font = label->font();
        font.setBold(false);
        label->setFont(font);
        QWidget* field = nullptr;
        if (entry.property == CopyrightId || entry.property == NoticeId) {
            auto* edit = new QTextEdit(tab);
            // Concerns what the user pastes or drops in; setFieldText() separately inserts the
            // score's texts as plain text.
            edit->setAcceptRichText(false);
            if (entry.property == CopyrightId) {
                edit->setLineWrapMode(QTextEdit::NoWrap);
                edit->setMaximumHeight(80);
                m_copyright = edit;
            } else {
                edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
                edit->setMaximumHeight(103);
                label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
                m_notice = edit;
            }
            field = edit;
        } else {
            m_lines[entry.property] = new QLineEdit(tab);
            field = m_lines[entry.property];
        }
        field->setObjectName(QLatin1String(entry.fieldName));
        grid->addWidget(label, entry.row, 1);
        grid->addWidget(field, entry.row, 2);
        if (entry.property != CopyrightId)
            focusOrder << field;
    }
    focusOrder << m_tabs;
    for (int i = 1; i < focusOrder.size(); ++i)
        setTabOrder(focusOrder[i - 1], focusOrder[i]);
}

ScoreInformationWidget::~ScoreInformationWidget()
{
    // The score's signal container knows this widget by pointer, so the subscriptions must end
    // before the widget does.
    unsubscribe();
}

void ScoreInformationWidget::attachToConfigDialog(ConfigDialog* dialog)
{
    // Kept in a guarded pointer, so detaching after the dialog has been destroyed does nothing.
    m_dialog = dialog;
    if (!dialog)
        return;
    const int index = dialog->addPage(this);
    dialog->setPageInfo(index, QImage(QStringLiteral(":/icons/categories/96x96/Information.png")),
                        tr("Information"));
}

void ScoreInformationWidget::detachFromConfigDialog()
{
    if (m_dialog)
        m_dialog->removePage(this);
}

void ScoreInformationWidget::unsubscribe()
{
    if (!m_score)
        return;
    m_score->signalContainer().disconnect<kv::evt::PropertyChanged>(this);
    m_score->signalContainer().disconnect<kv::evt::PropertiesChanged>(this);
}

void ScoreInformationWidget::setScore(kv::Score* score)
{
    // Done even when the same score is set again, so the widget is never subscribed twice.
    unsubscribe();
    m_score = score;
    if (!score)
        return;
    // Each id writes a different field, so the order has no effect on the result.
    for (int id : {0, 1, 4, 5, 7, 8, 9, 2, 3})
        setFieldText(id, QString::fromStdString(score->property(id)));
    setFieldText(NoticeId, QString::fromStdString(score->property(NoticeId)));
    score->signalContainer().connect<kv::evt::PropertyChanged>(this);
    score->signalContainer().connect<kv::evt::PropertiesChanged>(this);
}

// The check at the top also protects the array: ids outside 0 to 10 never reach m_lines.
QWidget* ScoreInformationWidget::field(int property) const
{
    if (!isShown(property))
        return nullptr;
    if (property == CopyrightId)
        return m_copyright;
    if (property == NoticeId)
        return m_notice;
    return m_lines[property];
}

// qobject_cast gives null for a null field, so an id without a field yields an empty string.
QString ScoreInformationWidget::fieldText(int property) const
{
    if (auto* edit = qobject_cast<QTextEdit*>(field(property)))
        return edit->toPlainText();
    if (auto* line = qobject_cast<QLineEdit*>(field(property)))
        return line->text();
    return {};
}

void ScoreInformationWidget::setFieldText(int property, const QString& text)
{
    QWidget* widget = field(property);
    if (!widget)
        return;
    // Keeps the field from emitting its change signals, so that a refill from the score does not
    // look like typing.
    const QSignalBlocker blocker(widget);
    if (auto* edit = qobject_cast<QTextEdit*>(widget))
        edit->setPlainText(text);
    else if (auto* line = qobject_cast<QLineEdit*>(widget))
        line->setText(text);
}

// A null value leaves the shown text as it is; an empty string clears it.
void ScoreInformationWidget::onEvent(const kv::evt::PropertyChanged& event)
{
    if (!isShown(event.property) || !event.value)
        return;
    setFieldText(event.property, QString::fromStdString(*event.value));
}

void ScoreInformationWidget::onEvent(const kv::evt::PropertiesChanged& event)
{
    if (!event.properties)
        return;
    // The list is indexed by property id and may be short: with four entries, fields 0 to 3 are
    // refreshed and the others keep their texts. Entries past 10 are ignored.
    for (int id = 0; id < event.properties->size() && id <= 10; ++id) {
        if (isShown(id))
            setFieldText(id, event.properties->at(id));
    }
}
