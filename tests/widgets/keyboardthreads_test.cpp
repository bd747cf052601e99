// The instrument view changed from a second thread, as the sound engine does during playback,
// while the GUI thread paints, ages the drum hits and switches pictures. Run under
// ThreadSanitizer by the tsan build; here it checks that nothing is lost or torn.
#include "widgets/keyboard.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

const kv::Track* const kTrack = reinterpret_cast<const kv::Track*>(&kTrack);

// Counts the paints the view receives, on the thread that receives them.
class PaintCounter : public QObject
{
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            if (QThread::currentThread() != qApp->thread())
                ++offThread;
        }
        return false;
    }
    int paints = 0;
    int offThread = 0;
};

std::vector<UnpitchedEntry> kit()
{
    std::vector<UnpitchedEntry> entries;
    for (int element : {36, 38, 42, 46, 49}) {
        UnpitchedEntry e;
        e.elementId = element;
        e.elementName = QStringLiteral("Drum %1").arg(element);
        e.staffPosition = element % 7 - 2;
        e.variationName = QStringLiteral("Hit");
        entries.push_back(e);
    }
    return entries;
}

TEST(KeyboardThreads, EngineThreadNotesWhileTheGuiThreadPaints)
{
    Keyboard keyboard;
    keyboard.setTrack(kTrack);
    keyboard.setColor(Qt::blue);
    keyboard.setCursorLineSource([] { return std::optional<int>(0); });
    keyboard.setPiano();
    keyboard.resize(760, 220);
    PaintCounter counter;
    keyboard.installEventFilter(&counter);
    keyboard.show();

    std::atomic<bool> stop{false};
    std::atomic<int> rounds{0};
    std::thread engine([&] {
        const QColor yellow(0xfd, 0xc7, 0x27);
        while (!stop) {
            for (int key = 40; key < 90; key += 7) {
                keyboard.addPitchedNote(key, yellow, key % 2 == 0);
                keyboard.addStrungNote(QStringLiteral("E"), key % 6, key % 25, yellow, key % 2 == 0,
                                       key % 3 == 0);
                keyboard.startUnpitchedNote(38, 0, yellow);
            }
            keyboard.clearPreviewNotes();
            for (int key = 40; key < 90; key += 7) {
                keyboard.removePitchedNote(key);
                keyboard.removeStrungNote(key % 6, key % 25);
                keyboard.removeNoteOnString(key % 6);
                keyboard.stopUnpitchedNote(38, 0);
            }
            ++rounds;
        }
    });

    QImage image(760, 220, QImage::Format_ARGB32_Premultiplied);
    for (int i = 0; i < 60 || rounds < 20; ++i) {
        switch (i % 3) {
        case 0:
            keyboard.setPiano();
            break;
        case 1:
            keyboard.setGuitar(kTrack, 6, i % 4, i % 3, quint8(i));
            break;
        default:
            keyboard.setDrumKit(5, kit());
            break;
        }
        keyboard.setColor(i % 2 ? Qt::blue : Qt::green);
        keyboard.setDimmed(i % 2 == 0);
        keyboard.ageUnpitchedNotes(10);
        QPainter painter(&image);
        keyboard.render(&painter);
        painter.end();
        QCoreApplication::processEvents();
    }
    stop = true;
    engine.join();
    QCoreApplication::processEvents();

    EXPECT_GT(counter.paints, 0);
    EXPECT_EQ(counter.offThread, 0);
    // After the engine stopped, the lists hold exactly what the last operations left.
    keyboard.setPiano();
    keyboard.addPitchedNote(60, Qt::red, true);
    keyboard.addPitchedNote(61, Qt::red, true);
    EXPECT_EQ(keyboard.whiteKeyNotes().size(), 1u);
    EXPECT_EQ(keyboard.blackKeyNotes().size(), 1u);
}

} // namespace
