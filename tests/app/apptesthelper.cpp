// A small program the application tests start as a second (or third) process: it serves or uses
// the single-instance channel, sleeps so that it can be found among the running processes, or
// runs the real main with scripted message boxes.
#include "app/korvalin.h"
#include "app/korvalinwindow.h"
#include "app/realmain.h"
#include "app/singleinstancechannel.h"
#include "features/openfilefeature.h"
#include "features/plenorafeature.h"
#include "support/webenginesandbox.h"
#include "widgets/scriptedmessagepresenter.h"
#include "widgets/tabwidget.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QLocalSocket>
#include <QMainWindow>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <cstdio>
#include <cstring>

namespace {

void say(const QByteArray& line)
{
    std::fputs((line + '\n').constData(), stdout);
    std::fflush(stdout);
}

int serve(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Lets a test release several instances at the same moment.
    const QString barrier = qEnvironmentVariable("PLENORA_TEST_BARRIER");
    while (!barrier.isEmpty() && !QFile::exists(barrier))
        QThread::usleep(200);
    SingleInstanceChannel channel;
    if (channel.isRunning()) {
        say("running");
        return 3;
    }
    if (!channel.isListening()) {
        say("failed");
        return 4;
    }
    QObject::connect(&channel, &SingleInstanceChannel::messageReceived, &app,
                     [](const QString& message) {
                         say("received:" + message.toUtf8().toHex());
                         QCoreApplication::quit();
                     });
    say("listening");
    return app.exec();
}

int send(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    SingleInstanceChannel channel;
    if (!channel.isRunning())
        return 2;
    // An optional third argument: how long to wait for the answer, in ms.
    const int timeoutMs = argc > 3 ? int(std::strtoul(argv[3], nullptr, 10)) : 5000;
    return channel.sendMessage(QString::fromUtf8(QByteArray::fromHex(argv[2])), timeoutMs) ? 0 : 1;
}

// Writes a frame by hand: declared size, then the payload. Exit 4 when the connection is
// refused, 0 when the peer acknowledged, 1 when it did not.
int rawSend(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QLocalSocket socket;
    socket.connectToServer(QString::fromLocal8Bit(argv[2]));
    if (!socket.waitForConnected(2000))
        return 4;
    const QByteArray payload = QByteArray::fromHex(argv[3]);
    uchar header[4];
    qToBigEndian<quint32>(quint32(std::strtoul(argv[4], nullptr, 10)), header);
    socket.write(reinterpret_cast<const char*>(header), 4);
    socket.write(payload);
    socket.waitForBytesWritten(2000);
    if (!socket.waitForReadyRead(2000))
        return 1;
    return socket.read(1) == QByteArray(1, '\x06') ? 0 : 1;
}

// Runs the real main; the message boxes are answered from PLENORA_TEST_ANSWERS (a comma list
// of "retry", "abort", "ok") and printed when it returns. With PLENORA_TEST_LOAD_SETTINGS set,
// the start loads the user settings.
int runRealMain(int& argc, char** argv)
{
    ScriptedMessagePresenter boxes;
    for (const QByteArray& answer : qgetenv("PLENORA_TEST_ANSWERS").split(',')) {
        if (answer == "retry")
            boxes.enqueue(QMessageBox::Retry);
        else if (answer == "abort")
            boxes.enqueue(QMessageBox::Abort);
        else if (answer == "ok")
            boxes.enqueue(QMessageBox::Ok);
    }
    const int code = realMain(argc, argv, boxes, [](Korvalin& app) {
        say("started");
        if (qEnvironmentVariableIsSet("PLENORA_TEST_LOAD_SETTINGS"))
            app.loadUserSettings();
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
        return true;
    });
    for (const MessagePresenter::Message& box : boxes.shown())
        say("box:" + box.title.toUtf8() + "|" + box.text.toUtf8());
    return code;
}

// Runs the real main with the whole start-up sequence, the given link (if any) as the first
// argument; message boxes are answered from PLENORA_TEST_ANSWERS ("yes", "abort"). Every library
// link handed to the library page is reported ("opened:" and the score id on standard output).
// The event loop ends once the links waiting at the end of the start are opened, or, with
// PLENORA_TEST_WAIT_FOR_LINK set to a number, when that many links have been handed on. With
// PLENORA_TEST_WAIT_FOR_OPENS set to a number instead, it ends when that many asks to open have
// been answered with a tab or a box and nothing else waits; each tab's name is reported first
// ("tab:" and the name). With PLENORA_TEST_CLOSE_ON_SHOW set to "close" (the window's close, as
// a window manager asks it) or "quit" (File > Quit), the window is closed that way at the first
// events that run once it shows ("closing" is reported), and the event loop is left to end by
// itself.
int runStart(int& argc, char** argv)
{
    const int wait = qEnvironmentVariableIntValue("PLENORA_TEST_WAIT_FOR_LINK");
    const int opens = qEnvironmentVariableIntValue("PLENORA_TEST_WAIT_FOR_OPENS");
    const QByteArray closeOnShow = qgetenv("PLENORA_TEST_CLOSE_ON_SHOW");
    ScriptedMessagePresenter boxes;
    for (const QByteArray& answer : qgetenv("PLENORA_TEST_ANSWERS").split(',')) {
        if (answer == "yes")
            boxes.enqueue(QMessageBox::Yes);
        else if (answer == "abort")
            boxes.enqueue(QMessageBox::Abort);
    }
    const int code = realMain(argc, argv, boxes, [wait, opens, closeOnShow, &boxes](Korvalin& app) {
        if (!closeOnShow.isEmpty()) {
            auto* watch = new QTimer(&app);
            QObject::connect(watch, &QTimer::timeout, &app, [&app, watch, closeOnShow] {
                QMainWindow* window = app.mainWindow();
                if (!window || !window->isVisible())
                    return;
                watch->stop();
                say("closing");
                auto* quit = window->findChild<QAction*>(QStringLiteral("actionFileQuit"));
                if (closeOnShow == "quit" && quit)
                    quit->trigger();
                else
                    window->close();
            });
            watch->start(0);
        }
        const bool started = app.start();
        auto* window = qobject_cast<KorvalinWindow*>(app.mainWindow());
        PlenoraFeature* library = window ? window->feature<PlenoraFeature>() : nullptr;
        if (library) {
            QObject::connect(library, &PlenoraFeature::weblinkOpened, &app,
                             [&app, wait, count = 0](const QString& id) mutable {
                                 say("opened:" + id.toUtf8());
                                 if (++count == wait)
                                     QTimer::singleShot(0, &app, &QCoreApplication::quit);
                             });
        }
        say(started ? "started" : "failed");
        OpenFileFeature* files = window ? window->feature<OpenFileFeature>() : nullptr;
        if (opens > 0 && files) {
            auto* poll = new QTimer(&app);
            QObject::connect(poll, &QTimer::timeout, &app, [&app, &boxes, window, files, opens] {
                if (window->documentViewCount() + boxes.shown().size() < opens ||
                    !files->openRequests().isIdle() || files->isLoading())
                    return;
                for (int i = 0; i < window->documentViewCount(); ++i)
                    say("tab:" + window->tabWidget()->tabText(i).toUtf8());
                QCoreApplication::quit();
            });
            poll->start(50);
            return started;
        }
        // The start has the waiting links opened from the event loop, before this.
        if ((wait <= 0 || !library) && closeOnShow.isEmpty())
            QTimer::singleShot(0, &app, &QCoreApplication::quit);
        return started;
    });
    for (const MessagePresenter::Message& box : boxes.shown())
        say("box:" + box.title.toUtf8() + "|" + box.text.toUtf8());
    return code;
}

} // namespace

int main(int argc, char** argv)
{
    disableWebEngineSandboxForRoot();
    const QByteArray mode = argc > 1 ? argv[1] : "";
    if (mode == "sleep" && argc > 2) {
        QThread::msleep(std::strtoul(argv[2], nullptr, 10));
        return 0;
    }
    if (mode == "serve")
        return serve(argc, argv);
    if (mode == "send" && argc > 2)
        return send(argc, argv);
    if (mode == "rawsend" && argc > 4)
        return rawSend(argc, argv);
    if (mode == "realmain") {
        static int count = argc;
        return runRealMain(count, argv);
    }
    if (mode == "start") {
        // The mode's name stands in for the program name, so that a link comes first.
        static int count = argc - 1;
        return runStart(count, argv + 1);
    }
    std::fputs("usage: apptesthelper sleep MS | serve | send HEX [MS] | rawsend PATH HEX SIZE | "
               "realmain | start [LINK]\n",
               stderr);
    return 64;
}
