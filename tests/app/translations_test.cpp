// The shipped translations: every text of the sources has a translation in each catalogue, and
// every text the window, its menus, its dialogs and its message boxes show in French went
// through the French catalogue. Failures list the texts left to translate.
#include "app/appmessages.h"
#include "app/korvalin.h"
#include "app/korvalinwindow.h"
#include "app/kvtranslator.h"
#include "browserrecorder.h"
#include "document/document.h"
#include "document/loaderrorreason.h"
#include "features/openfilefeature.h"
#include "features/statusbarfeature.h"
#include "features/statusbaritem.h"
#include "filesystem/memorystream.h"
#include "isolatedenvironment.h"
#include "kv/coreexception.h"
#include "kv/score.h"
#include "kv/scoreio.h"
#include "kv/scoreproperty.h"
#include "kv/track.h"
#include "support/musicxmlfixture.h"
#include "widgets/scriptedmessagepresenter.h"
#include "windowtesthelper.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMutex>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QXmlStreamReader>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace {

// --- The catalogues ---------------------------------------------------------------------------

struct CatalogueEntry
{
    QString context;
    QString source;
    QString translation;
    bool finished = false;
};

// The messages of a .ts file; numerus forms count as one translation, finished when none is
// empty.
QList<CatalogueEntry> readCatalogue(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return {};
    }
    QList<CatalogueEntry> entries;
    QXmlStreamReader xml(&file);
    QString context;
    CatalogueEntry entry;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("message")) {
            entry = CatalogueEntry{context, {}, {}, true};
        } else if (xml.name() == QLatin1String("source")) {
            entry.source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            const QString type = xml.attributes().value(QLatin1String("type")).toString();
            if (type == QLatin1String("obsolete") || type == QLatin1String("vanished"))
                continue;
            entry.finished = type.isEmpty();
            // Plural forms are child elements; the text of a plain translation is direct.
            QString text;
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isCharacters())
                    text += xml.text();
                else if (xml.isStartElement() && xml.name() == QLatin1String("numerusform")) {
                    const QString form = xml.readElementText();
                    entry.finished = entry.finished && !form.isEmpty();
                    text += form;
                } else if (xml.isEndElement() && xml.name() == QLatin1String("translation"))
                    break;
            }
            entry.translation = text.trimmed().isEmpty() ? QString() : text;
            entry.finished = entry.finished && !entry.translation.isEmpty();
            entries << entry;
        }
    }
    if (xml.hasError())
        *error = xml.errorString();
    return entries;
}

// The %1..%99 a text hands to arg(), in order of number.
QList<int> placeholders(const QString& text)
{
    static const QRegularExpression marker(QStringLiteral("%(\\d{1,2})"));
    QList<int> numbers;
    for (auto it = marker.globalMatch(text); it.hasNext();)
        numbers << it.next().captured(1).toInt();
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}

// The catalogues as the update script makes them from today's sources, so that a text added to
// the sources and never brought into a catalogue shows up as untranslated too.
TEST(Catalogues, EveryTextOfTheSourcesIsTranslatedAndKeepsItsPlaceholders)
{
    QTemporaryDir refreshed;
    ASSERT_TRUE(refreshed.isValid());
    QProcess update;
    update.setProcessChannelMode(QProcess::MergedChannels);
    update.start(qEnvironmentVariable("PLENORA_SOURCE_DIR") +
                     QStringLiteral("/tools/update-translations.sh"),
                 {refreshed.path()});
    ASSERT_TRUE(update.waitForFinished(120000));
    ASSERT_EQ(update.exitCode(), 0) << update.readAll().constData();

    const QStringList names = QDir(refreshed.path()).entryList({QStringLiteral("*.ts")});
    ASSERT_TRUE(names.contains(QStringLiteral("KorvalinTR_fr_FR.ts")));
    ASSERT_TRUE(names.contains(QStringLiteral("KorvalinTR_en_US.ts")));
    for (const QString& name : names) {
        SCOPED_TRACE(qPrintable(name));
        QString error;
        const QList<CatalogueEntry> entries =
            readCatalogue(refreshed.path() + QLatin1Char('/') + name, &error);
        ASSERT_TRUE(error.isEmpty()) << qPrintable(error);
        // The English catalogue holds plural forms only; the others hold every text.
        if (!name.contains(QLatin1String("_en_"))) {
            EXPECT_GT(entries.size(), 300);
        }
        QStringList untranslated;
        QStringList badPlaceholders;
        for (const CatalogueEntry& entry : entries) {
            const QString where = entry.context + QStringLiteral(": \"") + entry.source + '"';
            if (!entry.finished)
                untranslated << where;
            else if (placeholders(entry.translation) != placeholders(entry.source))
                badPlaceholders << where + QStringLiteral(" -> \"") + entry.translation + '"';
        }
        EXPECT_TRUE(untranslated.isEmpty())
            << untranslated.size() << " texts untranslated (run tools/update-translations.sh, "
            << "then translate them in src/app/translations/" << qPrintable(name) << "):\n"
            << qPrintable(untranslated.join('\n'));
        EXPECT_TRUE(badPlaceholders.isEmpty()) << "translations that lose or add a %n:\n"
                                               << qPrintable(badPlaceholders.join('\n'));
    }
}

// --- The window in French ---------------------------------------------------------------------

// Marks every text it translates, so that a text shown without the marks never went through a
// catalogue; remembers what it was asked for and could not translate.
class MarkingTranslator : public QTranslator
{
public:
    static constexpr QChar Open = QChar(0x2045);
    static constexpr QChar Close = QChar(0x2046);

    void addCatalogue(std::unique_ptr<QTranslator> catalogue)
    {
        m_catalogues.push_back(std::move(catalogue));
    }
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char* disambiguation,
                      int n) const override
    {
        if (!source || !*source)
            return {};
        for (const auto& catalogue : m_catalogues) {
            const QString text = catalogue->translate(context, source, disambiguation, n);
            if (!text.isEmpty())
                return Open + text + Close;
        }
        QMutexLocker lock(&m_mutex);
        m_missed.insert(QString::fromUtf8(source), QString::fromUtf8(context));
        return {};
    }
    // The context a source text was asked for in without a translation, or an empty string.
    QString missedContext(const QString& source) const
    {
        QMutexLocker lock(&m_mutex);
        return m_missed.value(source);
    }

private:
    std::vector<std::unique_ptr<QTranslator>> m_catalogues;
    mutable QMutex m_mutex;
    mutable QHash<QString, QString> m_missed;
};

MarkingTranslator* marking = nullptr;

// What is left of a shown text once its translated parts are taken out: names, numbers, file
// patterns and data of the open score are no texts of the program.
QString untranslatedPart(QString text, const QStringList& data)
{
    static const QRegularExpression translated(QStringLiteral("\u2045[^\u2045\u2046]*\u2046"));
    static const QRegularExpression patterns(QStringLiteral("\\*\\.\\w+|\\bwww\\.\\S+"));
    // The program's, its maker's and its partners' names.
    static const QStringList names = {QStringLiteral("Plenora"),  QStringLiteral("Player"),
                                      QStringLiteral("Korvalin"), QStringLiteral("Velmora"),
                                      QStringLiteral("Samples"),  QStringLiteral("Devirozo"),
                                      QStringLiteral("Qt")};
    static const QRegularExpression word(QStringLiteral("\\p{L}{2,}"));
    for (QString before; before != text;) {
        before = text;
        text.replace(translated, QStringLiteral(" "));
    }
    text.replace(patterns, QStringLiteral(" "));
    for (const QString& item : data)
        if (!item.isEmpty())
            text.replace(item, QStringLiteral(" "));
    for (const QString& name : names)
        text.replace(name, QStringLiteral(" "));
    return word.match(text).hasMatch() ? text.simplified() : QString();
}

struct Shown
{
    QString where;
    QString text;
};

QString plain(const QString& text)
{
    return Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
}

void collectActions(const QList<QAction*>& actions, const QString& where, QList<Shown>& out)
{
    for (QAction* action : actions) {
        if (action->isSeparator() || !action->isVisible())
            continue;
        // The Language menu names each catalogue's language by its locale; the unnamed entries of
        // the Section and Window menus are the score's sections and the open documents.
        const QString menu = action->parent() ? action->parent()->objectName() : QString();
        if (action->objectName().startsWith(QLatin1String("actionLang_")) ||
            (action->objectName().isEmpty() &&
             (menu == QLatin1String("menuSection") || menu == QLatin1String("menuWindow"))))
            continue;
        const QString name = where + QStringLiteral(" > ") + action->text();
        out << Shown{name, action->text()}
            << Shown{name + QStringLiteral(" (tip)"), action->toolTip()};
        if (action->menu()) {
            QMetaObject::invokeMethod(action->menu(), "aboutToShow");
            collectActions(action->menu()->actions(), name, out);
        }
    }
}

// Every text a visible widget of the window shows: titles, labels, buttons, boxes, tabs, list
// entries, header titles, placeholders and tool tips.
void collectWidgets(QWidget* top, QList<Shown>& out)
{
    QList<QWidget*> widgets = top->findChildren<QWidget*>();
    widgets.prepend(top);
    const QString window = QString::fromLatin1(top->metaObject()->className());
    for (QWidget* w : std::as_const(widgets)) {
        if (!w->isVisible())
            continue;
        const QString where = window + QStringLiteral(" / ") +
                              QString::fromLatin1(w->metaObject()->className()) + ' ' +
                              w->objectName();
        if (w->isWindow())
            out << Shown{where + QStringLiteral(" (title)"), w->windowTitle()};
        out << Shown{where + QStringLiteral(" (tip)"), plain(w->toolTip())};
        if (auto* label = qobject_cast<QLabel*>(w))
            out << Shown{where, plain(label->text())};
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            out << Shown{where, button->text()};
        if (auto* box = qobject_cast<QGroupBox*>(w))
            out << Shown{where, box->title()};
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            out << Shown{where + QStringLiteral(" (placeholder)"), edit->placeholderText()};
        if (auto* spin = qobject_cast<QSpinBox*>(w))
            out << Shown{where,
                         spin->prefix() + ' ' + spin->suffix() + ' ' + spin->specialValueText()};
        if (auto* combo = qobject_cast<QComboBox*>(w); combo && !combo->isEditable())
            for (int i = 0; i < combo->count(); ++i)
                out << Shown{where + QStringLiteral(" (entry)"), combo->itemText(i)};
        if (auto* tabs = qobject_cast<QTabBar*>(w))
            for (int i = 0; i < tabs->count(); ++i)
                out << Shown{where + QStringLiteral(" (tab)"), tabs->tabText(i)}
                    << Shown{where + QStringLiteral(" (tab tip)"), tabs->tabToolTip(i)};
        if (auto* header = qobject_cast<QHeaderView*>(w); header && header->model())
            for (int i = 0; i < header->count(); ++i)
                out << Shown{where + QStringLiteral(" (header)"),
                             header->model()
                                 ->headerData(i, header->orientation(), Qt::DisplayRole)
                                 .toString()};
        if (auto* bar = qobject_cast<QStatusBar*>(w))
            out << Shown{where + QStringLiteral(" (message)"), bar->currentMessage()};
        if (auto* button = qobject_cast<QAbstractButton*>(w);
            button && !button->actions().isEmpty())
            collectActions(button->actions(), where, out);
    }
}

// Dialogs that are Qt's own, translated by Qt's catalogue: closed unread.
bool isQtDialog(QWidget* w)
{
    return w->inherits("QFileDialog") || w->inherits("QColorDialog") ||
           w->inherits("QPrintDialog") || w->inherits("QPrintPreviewDialog") ||
           w->inherits("QPageSetupDialog") || w->inherits("QFontDialog");
}

// Reads and closes whatever dialog or popup an action opens, modal or not.
class DialogReader : public QObject
{
public:
    explicit DialogReader(QList<Shown>& out) : m_out(out)
    {
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, &DialogReader::readOpen);
        m_timer.start();
    }
    // The classes of the dialogs read, in order.
    QStringList read() const { return m_read; }

private:
    void read(QWidget* w)
    {
        if (isQtDialog(w))
            return;
        m_read << QString::fromLatin1(w->metaObject()->className());
        collectWidgets(w, m_out);
    }
    void readOpen()
    {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            if (auto* menu = qobject_cast<QMenu*>(popup))
                collectActions(menu->actions(), QStringLiteral("popup"), m_out);
            popup->close();
        }
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(top);
            if (dialog && dialog->isVisible() && !dialog->isModal()) {
                read(dialog);
                dialog->reject();
            }
        }
        if (QWidget* modal = QApplication::activeModalWidget()) {
            read(modal);
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
        }
    }
    QList<Shown>& m_out;
    QStringList m_read;
    QTimer m_timer;
};

QString examplePath(const char* name)
{
    return qEnvironmentVariable("PLENORA_SOURCE_DIR") + "/src/resources/examples/" + name;
}

TEST(FrenchWindow, EveryTextOfTheWindowItsMenusAndDialogsIsTranslated)
{
    QSettings().clear();
    kv::registerScoreImporters();
    ScriptedMessagePresenter& presenter = freshAppMessages();
    BrowserRecorder urls;
    std::unique_ptr<KorvalinWindow> window = makeStartedWindow();
    window->resize(1200, 800);
    window->show();
    QList<Shown> shown;
    collectWidgets(window.get(), shown); // the library page, before any score

    Document* document =
        window->feature<OpenFileFeature>()->openScoreFile(examplePath("harbour-lights.kvx"));
    ASSERT_NE(document, nullptr);
    // The score's own texts (title, names of its tracks) are data, not texts of the program.
    const kv::Score& score = *document->score();
    QStringList data;
    for (int id = 0; id < kv::PropertyCount; ++id)
        data << QString::fromStdString(score.property(id));
    QStringList trackNames;
    for (int i = 0; i < score.trackCount(); ++i) {
        trackNames << QString::fromStdString(score.track(i)->name())
                   << QString::fromStdString(score.track(i)->shortName());
    }
    data << trackNames;
    data << QFileInfo(document->fullFileName()).fileName();

    for (QAction* top : window->menuBar()->actions())
        collectActions({top}, QStringLiteral("menu"), shown);
    // The score's sections, as the Section menu lists them, are data too.
    for (QAction* entry : window->findChild<QMenu*>(QStringLiteral("menuSection"))->actions())
        if (entry->objectName().isEmpty() && !entry->isSeparator())
            data << entry->text();
    // The entries as the menus hold them after the aboutToShow() of the walk above.
    QList<QPair<QString, QPointer<QAction>>> entries;
    std::function<void(QMenu*)> addEntries = [&](QMenu* menu) {
        for (QAction* entry : menu->actions()) {
            if (entry->menu())
                addEntries(entry->menu());
            else if (!entry->isSeparator())
                entries.append({menu->title() + " > " + entry->text(), entry});
        }
    };
    for (QAction* top : window->menuBar()->actions())
        if (top->menu())
            addEntries(top->menu());
    collectWidgets(window.get(), shown);

    // Every entry once: the dialogs it opens are read, then the window as it leaves it (panels,
    // display modes, full screen).
    {
        DialogReader reader(shown);
        for (const auto& [name, entry] : std::as_const(entries)) {
            if (!entry || !entry->isEnabled() || window->documentViewCount() != 1)
                continue;
            const QString objectName = entry->objectName();
            if (objectName == QLatin1String("actionFileQuit") ||
                objectName == QLatin1String("actionFileClose"))
                continue;
            presenter.clear();
            entry->trigger();
            QTest::qWait(60);
            // A loop switched on at the score's opening is switched off first, then asked for.
            if (objectName == QLatin1String("actionSoundRepeat") &&
                !reader.read().contains(QLatin1String("LoopDialog"))) {
                entry->trigger();
                QTest::qWait(60);
            }
            for (const MessagePresenter::Message& message : presenter.shown())
                shown << Shown{name + QStringLiteral(" (message box title)"), message.title}
                      << Shown{name + QStringLiteral(" (message box)"), message.text};
            for (const MessagePresenter::FileDialog& dialog : presenter.fileDialogs())
                shown << Shown{name + QStringLiteral(" (file dialog)"), dialog.caption}
                      << Shown{name + QStringLiteral(" (file types)"), dialog.filter};
            if (!document->isStopped())
                document->stop();
            collectWidgets(window.get(), shown);
        }
        // The report dialogs, which no menu of this version offers.
        window->reportBugToSupport();
        window->sendFeedBackToSupport();
        QTest::qWait(60);
        const QStringList read = reader.read();
        for (const char* dialog :
             {"ConfigDialog", "TrackPropertiesDialog", "GotoDialog", "LoopDialog",
              "AudioConfigurationDialog", "LicenceAgreementDialog", "CrashLogUploaderHandler"})
            EXPECT_TRUE(read.contains(QLatin1String(dialog))) << dialog << " was never read";
        EXPECT_GE(read.count(QLatin1String("QDialog")), 2) << "the preferences and the about box";
    }

    if (qEnvironmentVariableIsSet("PLENORA_LIST_SHOWN"))
        for (const Shown& item : std::as_const(shown))
            fprintf(stderr, "%s: %s\n", qPrintable(item.where), qPrintable(item.text));
    QStringList untranslated;
    QSet<QString> reported;
    // The change-track button shortens the cursor's track name to its room ("Acoustic G…"): such
    // a cut name is data too, on that button only.
    const auto shortenedTrackName = [&trackNames](const Shown& item) {
        if (!item.where.endsWith(QLatin1String(" changetrack")) ||
            !item.text.endsWith(QChar(0x2026)))
            return false;
        const QString stem = item.text.chopped(1);
        return !stem.isEmpty() &&
               std::any_of(trackNames.cbegin(), trackNames.cend(),
                           [&](const QString& name) { return name.startsWith(stem); });
    };
    for (const Shown& item : std::as_const(shown)) {
        const QString rest = untranslatedPart(item.text, data);
        if (rest.isEmpty() || reported.contains(item.text) || shortenedTrackName(item))
            continue;
        reported.insert(item.text);
        const QString context = marking->missedContext(item.text);
        untranslated << item.where + QStringLiteral(": \"") + item.text + '"' +
                            (context.isEmpty()
                                 ? QStringLiteral(" (never passed through tr())")
                                 : QStringLiteral(" (no translation in context ") + context + ')');
    }
    EXPECT_TRUE(untranslated.isEmpty()) << untranslated.size() << " texts shown in English:\n"
                                        << qPrintable(untranslated.join('\n'));

    presenter.enqueue(QMessageBox::Discard);
    if (window->documentViewCount() > 0)
        window->findChild<QAction*>(QStringLiteral("actionFileClose"))->trigger();
    QCoreApplication::processEvents();
}

// The readers' refusals and the warnings of a score that opens with losses are composed of
// several texts with figures between them: every part of them is French.
TEST(FrenchWindow, ReadersRefusalsAndLoadWarningsAreTranslatedWhole)
{
    QSettings().clear();
    kv::registerScoreImporters();
    ScriptedMessagePresenter& presenter = freshAppMessages();
    BrowserRecorder urls;
    std::unique_ptr<KorvalinWindow> window = makeStartedWindow();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());

    // Twelve parts of 1,000 bars on four staves pass the layout budget.
    std::string tooLarge = "<score-partwise><part-list>";
    for (int p = 0; p < 12; ++p)
        tooLarge += "<score-part id=\"P" + std::to_string(p) + "\"/>";
    tooLarge += "</part-list>";
    for (int p = 0; p < 12; ++p) {
        tooLarge += "<part id=\"P" + std::to_string(p) +
                    "\"><measure><attributes><staves>4</staves></attributes></measure>";
        for (int m = 1; m < 1000; ++m)
            tooLarge += "<measure/>";
        tooLarge += "</part>";
    }
    tooLarge += "</score-partwise>";

    const struct
    {
        const char* name;
        std::string content;
        const char* english; // a part of the untranslated text, to know the case is reached
    } cases[] = {
        {"lossy.musicxml", testsupport::musicXmlWithLosses(), "found no free voice"},
        {"too-large.musicxml", tooLarge, "is too large to show"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.filePath(QString::fromLatin1(c.name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.content.data(), qint64(c.content.size()));
        file.close();
        presenter.clear();
        window->feature<OpenFileFeature>()->openScoreFile(path);
        QTest::qWait(50);
        ASSERT_EQ(presenter.shown().size(), 1);
        const MessagePresenter::Message& box = presenter.shown().first();
        QString text = box.text;
        text.remove(QChar(0x2045)).remove(QChar(0x2046));
        EXPECT_FALSE(text.contains(QLatin1String(c.english))) << qPrintable(box.text);
        const QStringList data{QFileInfo(path).fileName(), path};
        EXPECT_TRUE(untranslatedPart(box.title, data).isEmpty()) << qPrintable(box.title);
        EXPECT_TRUE(untranslatedPart(box.text, data).isEmpty()) << qPrintable(box.text);
    }
    for (int tab = window->documentViewCount(); tab > 0; --tab)
        window->closeViewDocument(window->documentView(0));

    // The native reader refuses a score past the budget with the same sentence about its file.
    QString refusal;
    try {
        kv::Score score;
        filesystem::MemoryStream stream(QByteArray::fromStdString(tooLarge), false);
        score.load(stream);
    } catch (const kv::CoreException& e) {
        refusal = QString::fromStdString(e.message());
    }
    refusal.replace(QLatin1String("The MusicXML file"), QLatin1String("The score file"));
    ASSERT_TRUE(refusal.startsWith(QLatin1String("The score file is too large")))
        << qPrintable(refusal);
    const QString french = translatedLoadErrorReason(refusal);
    EXPECT_TRUE(untranslatedPart(french, {}).isEmpty()) << qPrintable(french);
}

// The status bar's cells are narrow: the French texts the program writes in them fit whole.
TEST(FrenchWindow, StatusBarCellsShowTheirTextsWhole)
{
    QSettings().clear();
    kv::registerScoreImporters();
    freshAppMessages();
    BrowserRecorder urls;
    std::unique_ptr<KorvalinWindow> window = makeStartedWindow();
    window->resize(1200, 800);
    window->show();
    ASSERT_NE(window->feature<OpenFileFeature>()->openScoreFile(examplePath("harbour-lights.kvx")),
              nullptr);
    window->updateUi(true);
    StatusBarFeature* bar = window->feature<StatusBarFeature>();
    ASSERT_NE(bar, nullptr);
    using Cell = StatusBarFeature::Cell;
    const auto check = [bar](const char* when) {
        QCoreApplication::processEvents();
        // The track's name and the score's title are data, cut to the room left.
        for (Cell cell : {Cell::Page, Cell::BarNumber, Cell::BarCompleteness, Cell::PlayingTime,
                          Cell::NoteName, Cell::Tempo, Cell::LoadText}) {
            const StatusBarItem* item = bar->item(cell);
            ASSERT_NE(item, nullptr);
            if (item->isHidden())
                continue;
            QString text = item->text();
            text.remove(QChar(0x2045)).remove(QChar(0x2046));
            const int icon = item->iconButton()->isHidden() ? 0 : item->iconButton()->width();
            EXPECT_LE(QFontMetrics(item->itemFont()).horizontalAdvance(text),
                      item->width() - icon - 10)
                << when << ": cell " << int(cell) << " \"" << qPrintable(text) << '"';
        }
    };
    check("at the cursor");
    bar->updateWynLoad(100);
    bar->updateBarNumber(120, 120);
    check("at the end of a long score, the engine at full load");
}

// The Language menu lists both catalogues, and English, an empty catalogue, takes the program
// back from French.
TEST(Languages, TheMenuOffersEnglishAndFrenchAndEnglishUndoesFrench)
{
    std::unique_ptr<KorvalinWindow> window = makeStartedWindow();
    QStringList codes;
    for (QAction* entry : window->findChild<QMenu*>(QStringLiteral("menuLanguage"))->actions())
        codes << entry->objectName();
    EXPECT_EQ(codes, (QStringList{"actionLang_en_US", "actionLang_fr_FR"}));

    QCoreApplication::removeTranslator(marking);
    Korvalin& app = *Korvalin::instance();
    ASSERT_TRUE(app.loadTranslators(QStringLiteral("fr_FR")));
    EXPECT_EQ(QCoreApplication::translate("KorvalinWindow", "File"), QStringLiteral("Fichier"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Annuler"));
    ASSERT_TRUE(app.loadTranslators(QStringLiteral("en_US")));
    EXPECT_EQ(app.language(), QStringLiteral("en_US"));
    EXPECT_EQ(QSettings().value(QStringLiteral("lang")).toString(), QStringLiteral("en_US"));
    EXPECT_EQ(QCoreApplication::translate("KorvalinWindow", "File"), QStringLiteral("File"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
    app.loadTranslators(QStringLiteral("C"));
    QCoreApplication::installTranslator(marking);
}

} // namespace

int main(int argc, char** argv)
{
    IsolatedEnvironment env;
    env.apply();
    qputenv("LANG", "C");
    qputenv("LC_ALL", "C");
    ScriptedMessagePresenter messages;
    Korvalin korvalin(argc, argv, messages);
    korvalin.setQuitOnLastWindowClosed(false);

    // The French catalogue, Qt's French texts, and the marks over both.
    MarkingTranslator translator;
    auto catalogue = std::make_unique<KVTranslator>();
    if (!catalogue->load(QCoreApplication::applicationDirPath() +
                         QStringLiteral("/Data/Translations/KorvalinTR_fr_FR.qm"))) {
        fprintf(stderr, "the French catalogue was not built\n");
        return 1;
    }
    translator.addCatalogue(std::move(catalogue));
    auto qt = std::make_unique<QTranslator>();
    if (qt->load(QStringLiteral("qt_fr"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        translator.addCatalogue(std::move(qt));
    marking = &translator;
    QCoreApplication::installTranslator(&translator);

    // As the program does at start: the Language menu lists Data/Translations of its folder.
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
