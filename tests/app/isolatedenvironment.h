#pragma once

#include <QDir>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <utility>
#include <vector>

// A fresh home, XDG folders and temporary folder for one test, for this process or a child.
class IsolatedEnvironment
{
public:
    IsolatedEnvironment() : m_dir(originalTempPath() + QStringLiteral("/plenora-test-XXXXXX"))
    {
        for (const char* sub : {"home", "config", "data", "system", "tmp"})
            QDir(m_dir.path()).mkpath(QString::fromLatin1(sub));
        QDir(m_dir.path()).mkdir(QStringLiteral("run"));
        ::chmod(QFile::encodeName(path("run")).constData(), 0700);
    }

    QString path(const char* sub) const
    {
        return m_dir.path() + QLatin1Char('/') + QLatin1String(sub);
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const auto vars = variables();
        for (const auto& [name, value] : vars)
            env.insert(QString::fromLatin1(name), value);
        return env;
    }

    // For code that reads the environment in this process (standard paths, temporary folder).
    void apply() const
    {
        for (const auto& [name, value] : variables())
            qputenv(name, value.toLocal8Bit());
    }

    // The file the per-user settings of the program are stored in.
    QString settingsFile() const
    {
        return path("config") + QStringLiteral("/Velmora Music/Plenora Player.conf");
    }

private:
    // The temporary folder before any test replaced TMPDIR.
    static QString originalTempPath()
    {
        static const QString path = QDir::tempPath();
        return path;
    }

    std::vector<std::pair<const char*, QString>> variables() const
    {
        return {{"HOME", path("home")},
                {"XDG_CONFIG_HOME", path("config")},
                {"XDG_DATA_HOME", path("data")},
                {"XDG_DATA_DIRS", path("system")},
                {"XDG_RUNTIME_DIR", path("run")},
                {"TMPDIR", path("tmp")},
                {"QT_QPA_PLATFORM", QStringLiteral("offscreen")}};
    }

    QTemporaryDir m_dir;
};
