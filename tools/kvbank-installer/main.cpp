// kvbank-installer [--silent] PACKAGE... SOUNDBANK_FOLDER
//
// Installs sound-bank packages into the given per-user sound-bank folder, which must belong to
// the user. It never runs with raised rights, and it starts no other program. Exit status 0 when
// every package was installed, 1 when one was refused (each refusal on standard error), 2 on a
// wrong call.
#include "bankinstaller.h"

#include <QCoreApplication>
#include <QStringList>

#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    const bool silent = arguments.removeAll(QStringLiteral("--silent")) > 0;
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: kvbank-installer [--silent] PACKAGE... SOUNDBANK_FOLDER\n");
        return 2;
    }
    // Banks are installed with the user's own rights only: never through a set-user-id bit or
    // on a user's behalf through sudo or pkexec.
    const bool elevated = ::geteuid() != ::getuid() ||
                          (::geteuid() == 0 && (qEnvironmentVariableIsSet("SUDO_UID") ||
                                                qEnvironmentVariableIsSet("PKEXEC_UID")));
    if (elevated) {
        std::fprintf(stderr, "kvbank-installer: sound banks are installed per user, never with "
                             "raised rights.\n");
        return 2;
    }
    const QString folder = arguments.takeLast();
    int status = 0;
    for (const QString& package : std::as_const(arguments)) {
        const bankinstaller::Result result = bankinstaller::install(package, folder);
        if (!result.installed) {
            std::fprintf(stderr, "%s: %s\n", qUtf8Printable(package), qUtf8Printable(result.error));
            status = 1;
        } else if (!silent) {
            std::printf("%s: installed in %s\n", qUtf8Printable(package),
                        qUtf8Printable(result.folder));
        }
    }
    return status;
}
