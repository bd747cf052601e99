// The player's online library on loopback (see libraryserver.h).
//
//   library-server [--port N] [--examples DIR] [--previews DIR] [--log FILE] [--port-file FILE]
//                  [--update-answer FILE] [--score-delay MS]
//
// Prints "listening on http://127.0.0.1:PORT" once it accepts connections.

#include "libraryserver.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>

#include <cstdio>

// Turns the command line into the settings of one LibraryServer, then hands control to the Qt
// event loop, which runs until the process ends. All settings are made before listen(), so the
// first connection already meets them. A rejected value, an unusable file or a failed listen
// prints one line on the standard error stream and returns 1 without entering the loop. The line
// on the standard output comes last, after the port file, so a script that has read it can rely on
// both.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The Plenora online library on loopback."));
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("Port to listen on (0: a free one)."),
                                  QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption ipv6(QStringLiteral("ipv6"), QStringLiteral("Listen on ::1."));
    // The folder defaults are string literals defined by the build, so value() yields a folder
    // even when the option is absent.
    const QCommandLineOption examples(QStringLiteral("examples"),
                                      QStringLiteral("Folder of the scores (.kvx)."),
                                      QStringLiteral("DIR"), QStringLiteral(PLENORA_EXAMPLES_DIR));
    const QCommandLineOption previews(QStringLiteral("previews"),
                                      QStringLiteral("Folder of the previews (.ogg)."),
                                      QStringLiteral("DIR"), QStringLiteral(PLENORA_PREVIEWS_DIR));
    const QCommandLineOption log(QStringLiteral("log"),
                                 QStringLiteral("Append every request to FILE as JSON lines."),
                                 QStringLiteral("FILE"));
    const QCommandLineOption portFile(QStringLiteral("port-file"),
                                      QStringLiteral("Write the port to FILE once listening."),
                                      QStringLiteral("FILE"));
    const QCommandLineOption updateAnswer(QStringLiteral("update-answer"),
                                          QStringLiteral("Answer the update check with FILE."),
                                          QStringLiteral("FILE"));
    const QCommandLineOption scoreDelay(
        QStringLiteral("score-delay"),
        QStringLiteral("Answer each score file MS milliseconds late (at most 30000)."),
        QStringLiteral("MS"), QStringLiteral("0"));
    parser.addOptions({port, ipv6, examples, previews, log, portFile, updateAnswer, scoreDelay});
    // Prints the help or an error for an unknown option and ends the process by itself, so the
    // code below sees only declared options.
    parser.process(app);

    LibraryServer server;
    server.setKeepRequests(false);
    server.setCatalogue(QDir(parser.value(examples)), QDir(parser.value(previews)));
    if (parser.isSet(log) && !server.setLogFile(parser.value(log))) {
        std::fprintf(stderr, "library-server: cannot write %s\n", qPrintable(parser.value(log)));
        return 1;
    }
    // The file is read once, here: later changes to it need a restart to show.
    if (parser.isSet(updateAnswer)) {
        QFile file(parser.value(updateAnswer));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "library-server: cannot read %s\n",
                         qPrintable(parser.value(updateAnswer)));
            return 1;
        }
        server.setUpdateAnswer(file.readAll());
    }
    // Text such as "abc" also converts to 0, a valid delay, so only ok tells the two apart.
    bool ok = false;
    const int delay = parser.value(scoreDelay).toInt(&ok);
    if (!ok || delay < 0 || delay > 30000) {
        std::fprintf(stderr, "library-server: bad score delay %s\n",
                     qPrintable(parser.value(scoreDelay)));
        return 1;
    }
    // A delay of 2000 sets the idle timeout to 7000; a delay of 0 leaves the server's own timeout.
    server.setScoreDelay(delay);
    // A connection waiting for a late answer is not idle.
    if (delay > 0)
        server.setIdleTimeout(delay + 5000);
    // The upper bound guards the cast to 16 bits below: 65536 would wrap to 0 and silently pick a
    // free port.
    const uint number = parser.value(port).toUInt(&ok);
    if (!ok || number > 65535) {
        std::fprintf(stderr, "library-server: bad port %s\n", qPrintable(parser.value(port)));
        return 1;
    }
    const QHostAddress address = parser.isSet(ipv6) ? QHostAddress(QHostAddress::LocalHostIPv6)
                                                    : QHostAddress(QHostAddress::LocalHost);
    if (!server.listen(address, static_cast<quint16>(number))) {
        std::fprintf(stderr, "library-server: cannot listen on port %u\n", number);
        return 1;
    }
    // Port 0 becomes a real number only in listen(), so server.port() is written, not the option.
    // QSaveFile puts the file in place on commit, so a script polling for it never reads half a
    // number.
    if (parser.isSet(portFile)) {
        QSaveFile file(parser.value(portFile));
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(QByteArray::number(server.port()) + '\n') < 0 || !file.commit()) {
            std::fprintf(stderr, "library-server: cannot write %s\n",
                         qPrintable(parser.value(portFile)));
            return 1;
        }
    }
    std::printf("listening on %s (%zu scores)\n", qPrintable(server.baseUrl().toString()),
                server.scores().size());
    // Output to a pipe is buffered and exec() does not return while serving, so without the flush
    // a waiting parent would not see the line.
    std::fflush(stdout);
    return app.exec();
}
