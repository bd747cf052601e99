/*
 * Installs a zipped sound bank in stages: the archive's entry table is checked first, then the
 * manifest, then the two against each other, and only after that are files unpacked into a staging
 * folder, hashed on the way and moved into place by a rename. The helpers that check or write
 * report a problem as an optional text, where no value means success, and install() turns the
 * first problem into a refused Result. The manifest copy that install() leaves in the bank folder
 * is what installedSoundFonts() later reads to find the SoundFont again.
 */
#include "bankinstaller.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <zip.h>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>

namespace bankinstaller {

namespace {

const QString ManifestName = QStringLiteral("manifest.json");

// Discarding closes the archive without writing anything back, which fits a package that is only
// read.
struct ArchiveCloser
{
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
// Entry handles live inside a single helper call, so they are closed before the Archive that
// install() holds.
struct EntryCloser
{
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

// One row of the archive's table, as far as readEntries() accepted it. The name has lost a
// folder's trailing slash, which the directory flag stands for, and the size is only what the
// archive claims.
struct Entry
{
    zip_uint64_t index = 0;
    QString name;
    qint64 size = 0;
    bool directory = false;
};

// What the manifest promises for one file. The digest is kept as raw bytes, decoded from hex, so
// that it compares directly with QCryptographicHash::result().
struct ListedFile
{
    qint64 size = 0;
    QByteArray sha256;
};

// Filled by parseManifest() and meaningful only when that reports no problem, since a refusal can
// leave it half filled. The files are keyed by their path, letter case included.
struct Manifest
{
    QString id;
    QString soundfont;
    QHash<QString, ListedFile> files;
};

// A relative path of plain components: no absolute path, drive letter, backslash, empty, "." or
// ".." component, and no control character.
bool isSafeEntryName(const QString& name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QLatin1Char(':')))
        return false;
    QString path = name;
    // ZIP folders end in a slash, so exactly one is dropped before splitting. "a/" becomes "a" and
    // passes, while "a//" becomes "a/", whose last part is empty, and is refused.
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const QStringList parts = path.split(QLatin1Char('/'));
    for (const QString& part : parts) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
        for (const QChar c : part)
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                return false;
    }
    return true;
}

// Only regular files and folders: links, devices, pipes and sockets are refused. An entry whose
// mode carries permissions but no file type (as some zip writers store it) is a regular file.
bool isPlainEntry(zip_t* archive, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0)
        return false;
    if (system != ZIP_OPSYS_UNIX)
        return true;
    // The Unix mode sits in the upper 16 bits. Attributes of 0x81A40000 give mode 0100644, a
    // regular file, while 0xA1FF0000 gives 0120777, a symbolic link, which is refused.
    const mode_t type = mode_t(attributes >> 16) & S_IFMT;
    return type == 0 || type == S_IFREG || type == S_IFDIR;
}

// Appends the accepted entries in archive order. When a problem is returned the list may hold the
// entries before it, so the caller must not use it then.
std::optional<QString> readEntries(zip_t* archive, const Limits& limits, QList<Entry>* entries)
{
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    if (count < 0 || count > limits.maxEntries)
        return QStringLiteral("the package holds too many entries (at most %1)")
            .arg(limits.maxEntries);
    QSet<QString> seen;
    qint64 total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        // libzip marks which fields of the record it could fill in. Name and size are both needed
        // by the checks below, so an entry lacking either is refused.
        if (zip_stat_index(archive, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) ||
            !(st.valid & ZIP_STAT_SIZE))
            return QStringLiteral("entry %1 cannot be read").arg(i);
        Entry entry;
        entry.index = zip_uint64_t(i);
        entry.name = QString::fromUtf8(st.name);
        if (!isSafeEntryName(entry.name))
            return QStringLiteral("the entry name \"%1\" is not allowed").arg(entry.name);
        if (!isPlainEntry(archive, entry.index))
            return QStringLiteral("the entry \"%1\" is a link or a special file").arg(entry.name);
        entry.directory = entry.name.endsWith(QLatin1Char('/'));
        if (entry.directory)
            entry.name.chop(1);
        // The slash is already gone and the case folded here, so a folder "Sounds/" and a file
        // "sounds" count as the same name. Both could not exist side by side on a file system that
        // ignores case.
        if (seen.contains(entry.name.toCaseFolded()))
            return QStringLiteral("the entry \"%1\" appears twice").arg(entry.name);
        seen.insert(entry.name.toCaseFolded());
        // Compared while still unsigned: a huge size cast to qint64 first could turn negative and
        // slip under the limit.
        if (st.size > zip_uint64_t(limits.maxEntryBytes))
            return QStringLiteral("the entry \"%1\" is too large").arg(entry.name);
        entry.size = qint64(st.size);
        // The sum is checked after each addition and each summand is already limited, so with the
        // default limits it cannot pass 3 GiB before the loop stops, far from overflowing.
        total += entry.size;
        if (total > limits.maxTotalBytes)
            return QStringLiteral("the package is too large");
        entries->append(entry);
    }
    return std::nullopt;
}

// Reads an entry of at most `limit` bytes completely; libzip checks its length and checksum.
std::optional<QByteArray> readSmallEntry(zip_t* archive, const Entry& entry, qint64 limit)
{
    if (entry.size > limit)
        return std::nullopt;
    std::unique_ptr<zip_file_t, EntryCloser> file(zip_fopen_index(archive, entry.index, 0));
    if (!file)
        return std::nullopt;
    QByteArray data(entry.size, Qt::Uninitialized);
    qint64 got = 0;
    // zip_fread() may deliver fewer bytes than asked for, so reading goes on until the announced
    // size is reached. An early end or an error gives no data at all rather than a part.
    while (got < entry.size) {
        const zip_int64_t n =
            zip_fread(file.get(), data.data() + got, zip_uint64_t(entry.size - got));
        if (n <= 0)
            return std::nullopt;
        got += n;
    }
    // One read past the announced size must return 0. A positive count means the entry is longer
    // than stated, and a negative one is an error found at the end, such as a wrong checksum. For
    // an empty entry this is the only read.
    char extra = 0;
    if (zip_fread(file.get(), &extra, 1) != 0)
        return std::nullopt;
    return data;
}

// Serves both install() and installedSoundFonts(), so a bank folder is read back under the same
// rules it was installed by. Missing or wrongly typed values turn into defaults that the checks
// refuse, such as 0 for the format.
std::optional<QString> parseManifest(const QByteArray& bytes, Manifest* manifest)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return QStringLiteral("the manifest is not a JSON object");
    const QJsonObject root = document.object();
    if (root.value(QStringLiteral("format")).toInt() != 1)
        return QStringLiteral("the manifest's format is not 1");
    // The id becomes a folder name. Its first character must be a letter or digit, which rules out
    // ".." and the dot-led names of the staging folders.
    static const QRegularExpression idPattern(QStringLiteral("^[a-z0-9][a-z0-9._-]{0,63}$"));
    manifest->id = root.value(QStringLiteral("id")).toString();
    if (!idPattern.match(manifest->id).hasMatch())
        return QStringLiteral("the manifest's id is missing or not a plain lower-case name");
    manifest->soundfont = root.value(QStringLiteral("soundfont")).toString();
    static const QRegularExpression hexPattern(QStringLiteral("^[0-9a-f]{64}$"));
    const QJsonArray files = root.value(QStringLiteral("files")).toArray();
    for (const QJsonValue& value : files) {
        const QJsonObject file = value.toObject();
        const QString path = file.value(QStringLiteral("path")).toString();
        const QString sha = file.value(QStringLiteral("sha256")).toString().toLower();
        // JSON numbers arrive as doubles. A missing size becomes -1 and fails, and 1234.5 fails
        // because it differs from its whole part, 1234.
        const double size = file.value(QStringLiteral("size")).toDouble(-1);
        if (!isSafeEntryName(path) || path.endsWith(QLatin1Char('/')) ||
            !hexPattern.match(sha).hasMatch() || size < 0 || size != double(qint64(size)))
            return QStringLiteral("the manifest lists a file wrongly");
        // The manifest may not list itself either: install() handles that entry apart and writes
        // its copy under this very name.
        if (path == ManifestName || manifest->files.contains(path))
            return QStringLiteral("the manifest lists \"%1\" twice").arg(path);
        manifest->files.insert(path, ListedFile{qint64(size), QByteArray::fromHex(sha.toLatin1())});
    }
    // Being a key of the file list means the SoundFont's path has passed the name check above, so
    // it can later be appended to the bank folder. A missing or empty file list ends here too.
    if (!manifest->soundfont.endsWith(QLatin1String(".sf2"), Qt::CaseInsensitive) ||
        !manifest->files.contains(manifest->soundfont))
        return QStringLiteral("the manifest names no SoundFont among its files");
    return std::nullopt;
}

// Writes one entry below `root`, hashing it on the way; the file must not exist yet.
std::optional<QString> extractEntry(zip_t* archive, const Entry& entry, const QString& root,
                                    const ListedFile& listed)
{
    const QString target = root + QLatin1Char('/') + entry.name;
    // Parent folders are made from the file's own path, since install() skips the archive's folder
    // entries.
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        return QStringLiteral("\"%1\" cannot be written").arg(entry.name);
    std::unique_ptr<zip_file_t, EntryCloser> file(zip_fopen_index(archive, entry.index, 0));
    if (!file)
        return QStringLiteral("the entry \"%1\" cannot be read").arg(entry.name);
    // O_EXCL makes a name that already exists an error instead of overwriting it, and O_NOFOLLOW
    // refuses a link as the last component.
    const int fd = ::open(QFile::encodeName(target).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return QStringLiteral("\"%1\" cannot be written").arg(entry.name);
    QFile out;
    // QFile takes over the descriptor only when this succeeds; on failure it still belongs to this
    // function and must be closed by hand.
    if (!out.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return QStringLiteral("\"%1\" cannot be written").arg(entry.name);
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    qint64 written = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(file.get(), buffer.data(), zip_uint64_t(buffer.size()));
        if (n < 0)
            return QStringLiteral("the entry \"%1\" is damaged").arg(entry.name);
        if (n == 0)
            break;
        // Counted before writing, so no more than the listed size reaches the disk. With 100000
        // bytes listed, two full reads of 65536 give 131072, and the second block is refused
        // unwritten.
        written += n;
        // The archive's own sizes are not trusted: no more than the manifest announced.
        if (written > listed.size)
            return QStringLiteral("\"%1\" is larger than the manifest says").arg(entry.name);
        hash.addData(QByteArrayView(buffer.constData(), n));
        if (out.write(buffer.constData(), n) != n)
            return QStringLiteral("\"%1\" cannot be written").arg(entry.name);
    }
    if (written != listed.size)
        return QStringLiteral("\"%1\" is not the size the manifest says").arg(entry.name);
    if (hash.result() != listed.sha256)
        return QStringLiteral("\"%1\" does not match the manifest's checksum").arg(entry.name);
    // QFile buffers its writes, so a full disk may show only here; the destructor could not report
    // it.
    if (!out.flush())
        return QStringLiteral("\"%1\" cannot be written").arg(entry.name);
    return std::nullopt;
}

// Puts `source` in the place of `target`: an existing folder is exchanged in one step and then
// removed, a missing one is created by the rename.
std::optional<QString> replaceFolder(const QString& source, const QString& target)
{
    const QByteArray from = QFile::encodeName(source);
    const QByteArray to = QFile::encodeName(target);
    // RENAME_NOREPLACE fails with EEXIST when the target exists, so testing and renaming are one
    // step and nothing can appear in between.
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return std::nullopt;
    if (errno != EEXIST)
        return QStringLiteral("the bank folder cannot be created");
    const QFileInfo existing(target);
    // isDir() follows links, so a link to a folder has to be ruled out separately.
    if (existing.isSymLink() || !existing.isDir())
        return QStringLiteral("\"%1\" is in the way").arg(target);
    // The exchange leaves a complete bank under the target name at every moment, the old one or
    // the new one. If it fails, both folders stay where they were.
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) != 0)
        return QStringLiteral("the bank folder cannot be replaced");
    // `source` now holds the older installation.
    QDir(source).removeRecursively();
    return std::nullopt;
}

Result refused(const QString& reason)
{
    Result result;
    result.error = reason;
    return result;
}

} // namespace

Result install(const QString& packagePath, const QString& soundBankFolder, const Limits& limits)
{
    const QFileInfo package(packagePath);
    if (!package.isFile())
        return refused(QStringLiteral("the package is not a file"));
    const QFileInfo folderInfo(soundBankFolder);
    // Tested before mkpath(), which would be content with a link that leads to an existing folder.
    if (folderInfo.isSymLink())
        return refused(QStringLiteral("the sound-bank folder is a link"));
    if (!QDir().mkpath(soundBankFolder))
        return refused(QStringLiteral("the sound-bank folder cannot be created"));
    // lstat() looks at the path itself without following a link, and the owner must be the
    // effective user, so a folder prepared by someone else is refused.
    struct stat folderStat;
    if (::lstat(QFile::encodeName(soundBankFolder).constData(), &folderStat) != 0 ||
        !S_ISDIR(folderStat.st_mode) || folderStat.st_uid != ::geteuid())
        return refused(QStringLiteral("the sound-bank folder does not belong to the user"));

    int error = 0;
    Archive archive(
        zip_open(QFile::encodeName(packagePath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
    if (!archive)
        return refused(QStringLiteral("the package is not a ZIP archive"));
    QList<Entry> entries;
    if (const auto problem = readEntries(archive.get(), limits, &entries))
        return refused(*problem);

    // Points into the entry list, which therefore must not change from here on. At most one entry
    // can match, as readEntries() refuses repeated names.
    const Entry* manifestEntry = nullptr;
    for (const Entry& entry : std::as_const(entries))
        if (!entry.directory && entry.name == ManifestName)
            manifestEntry = &entry;
    if (!manifestEntry)
        return refused(QStringLiteral("the package has no manifest"));
    const auto manifestBytes =
        readSmallEntry(archive.get(), *manifestEntry, limits.maxManifestBytes);
    if (!manifestBytes)
        return refused(QStringLiteral("the manifest cannot be read"));
    Manifest manifest;
    if (const auto problem = parseManifest(*manifestBytes, &manifest))
        return refused(*problem);

    // Every file of the archive is listed and every listed file is there.
    QSet<QString> present;
    for (const Entry& entry : std::as_const(entries)) {
        if (entry.directory || entry.name == ManifestName)
            continue;
        if (!manifest.files.contains(entry.name))
            return refused(QStringLiteral("\"%1\" is not listed in the manifest").arg(entry.name));
        present.insert(entry.name);
    }
    // The other direction: a manifest listing "a.sf2" and "b.txt" is refused when the archive
    // holds only "a.sf2".
    for (auto it = manifest.files.cbegin(); it != manifest.files.cend(); ++it)
        if (!present.contains(it.key()))
            return refused(QStringLiteral("\"%1\" is missing from the package").arg(it.key()));

    // Unpacked beside the bank folders, so that the final rename stays on one file system.
    QTemporaryDir staging(soundBankFolder + QStringLiteral("/.install-XXXXXX"));
    // From here on each early return lets QTemporaryDir delete the staging folder with whatever
    // was unpacked so far.
    if (!staging.isValid())
        return refused(QStringLiteral("no temporary folder can be made in the sound-bank folder"));
    for (const Entry& entry : std::as_const(entries)) {
        if (entry.directory || entry.name == ManifestName)
            continue;
        if (const auto problem = extractEntry(archive.get(), entry, staging.path(),
                                              manifest.files.value(entry.name)))
            return refused(*problem);
    }
    // Stores the very bytes that were parsed above. Without this copy installedSoundFonts() would
    // skip the bank.
    QFile manifestCopy(staging.path() + QLatin1Char('/') + ManifestName);
    if (!manifestCopy.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
        manifestCopy.write(*manifestBytes) != manifestBytes->size() || !manifestCopy.flush())
        return refused(QStringLiteral("the manifest cannot be written"));
    manifestCopy.close();
    // QTemporaryDir creates its folder for the owner alone, and the rename keeps the mode, so read
    // access for others is granted beforehand.
    QFile::setPermissions(staging.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                              QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                              QFileDevice::ExeOther);

    const QString target = soundBankFolder + QLatin1Char('/') + manifest.id;
    // After a plain rename the staging path is gone; after an exchange it held the older bank.
    // Either way the cleanup by QTemporaryDir concerns that path and not the new bank.
    if (const auto problem = replaceFolder(staging.path(), target))
        return refused(*problem);
    Result result;
    result.installed = true;
    result.folder = target;
    return result;
}

QStringList installedSoundFonts(const QString& soundBankFolder)
{
    QStringList fonts;
    // Hidden folders are not asked for, which leaves out a staging folder of an installation still
    // running. Sorting by time works because writing the manifest copy is the last change
    // install() makes to a bank folder's listing.
    const QFileInfoList banks =
        QDir(soundBankFolder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Time);
    for (const QFileInfo& bank : banks) {
        QFile file(bank.filePath() + QLatin1Char('/') + ManifestName);
        // A folder without a manifest has size 0 here and is then skipped because opening fails.
        if (bank.isSymLink() || file.size() > Limits().maxManifestBytes ||
            !file.open(QIODevice::ReadOnly))
            continue;
        Manifest manifest;
        if (parseManifest(file.readAll(), &manifest))
            continue;
        const QString font = bank.filePath() + QLatin1Char('/') + manifest.soundfont;
        if (QFileInfo(font).isFile())
            fonts << font;
    }
    return fonts;
}

} // namespace bankinstaller
