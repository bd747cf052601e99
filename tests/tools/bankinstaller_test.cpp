/*
 * Checks the bank installer by writing small ZIP packages into temporary folders, installing them
 * and looking at what arrives on disk. Package describes a valid bank by default; a test changes
 * one aspect of it, and write() turns it into an archive with a matching manifest. Most tests call
 * bankinstaller::install directly and compare its result and the folder listing, while the last
 * one runs the installer program and checks its exit status and output. Each test works in its own
 * temporary folder, so none depends on another.
 */
#include "bankinstaller.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <zip.h>

#include <functional>
#include <vector>

namespace {

// One archive entry. Its bytes have to outlive the closing of the archive, as write() explains.
struct Entry
{
    QString name;
    QByteArray bytes;
    // Unix file type and mode for the archive's external attributes; 0 leaves the default.
    unsigned mode = 0;
};

// A package under construction: its files, and a manifest that lists them unless told otherwise.
struct Package
{
    QString id = QStringLiteral("warm-strings");
    QString soundfont = QStringLiteral("bank.sf2");
    // The defaults form a package that installs: a bank of 204 bytes starting with "RIFF", and a
    // text file in a subfolder so that nested paths are covered too.
    std::vector<Entry> files{
        {QStringLiteral("bank.sf2"), QByteArray("RIFF") + QByteArray(200, 's')},
        {QStringLiteral("docs/readme.txt"), QByteArray("Warm strings")}};
    // Entries in the archive the manifest does not list.
    std::vector<Entry> unlisted;
    // Changes the manifest before it is written.
    std::function<void(QJsonObject&)> editManifest;
    bool withManifest = true;

    // Sizes and checksums are computed from the current files, so a test may change files freely
    // and the manifest still agrees. Unlisted entries are left out.
    QJsonObject manifest() const
    {
        QJsonArray list;
        for (const Entry& file : files)
            list.append(QJsonObject{
                {"path", file.name},
                {"size", file.bytes.size()},
                {"sha256",
                 QString::fromLatin1(
                     QCryptographicHash::hash(file.bytes, QCryptographicHash::Sha256).toHex())}});
        QJsonObject root{{"format", 1},
                         {"id", id},
                         {"name", "Warm Strings"},
                         {"version", "1.0"},
                         {"soundfont", soundfont},
                         {"files", list}};
        // Runs last, so that a test can falsify values already computed or add entries for files
        // that do not exist.
        if (editManifest)
            editManifest(root);
        return root;
    }

    // Writes the archive and returns the same path, so that the call can be nested in install().
    // The manifest comes last and does not list itself.
    QString write(const QString& path) const
    {
        // The list is completed before the first source is made and lives until zip_close().
        // libzip does not copy these buffers and reads them only on closing, so growing or
        // dropping the list earlier would leave it with dangling data.
        std::vector<Entry> entries = files;
        entries.insert(entries.end(), unlisted.begin(), unlisted.end());
        if (withManifest)
            entries.push_back(
                {QStringLiteral("manifest.json"), QJsonDocument(manifest()).toJson()});
        int error = 0;
        zip_t* archive =
            zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        for (const Entry& entry : entries) {
            zip_source_t* source =
                zip_source_buffer(archive, entry.bytes.constData(), entry.bytes.size(), 0);
            const zip_int64_t index =
                zip_file_add(archive, entry.name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
            EXPECT_GE(index, 0) << entry.name.toStdString();
            // Unix modes sit in the upper 16 bits of the external attributes, and the system code
            // tells a reader to interpret them so. S_IFLNK | 0777 is 0xA1FF and is stored as
            // 0xA1FF0000.
            if (entry.mode)
                zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                                 zip_uint32_t(entry.mode) << 16);
        }
        // The file is written only here, so failures to read a source or write the disk show up at
        // this point.
        EXPECT_EQ(zip_close(archive), 0);
        return path;
    }
};

// Hidden entries are included so that a leftover dot-folder would be noticed. A folder that does
// not exist gives an empty list as well.
QStringList folderContents(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// Runs a table of packages, each spoilt in one way, and expects a refusal for that very reason.
// Many of the added entries are also missing from the manifest, yet the expected text names the
// entry's own fault, so the installer has to report that before "not listed".
TEST(BankInstaller, RefusesUnsafeOrInconsistentPackages)
{
    struct Case
    {
        const char* name;
        std::function<void(Package&)> change;
        const char* reason; // a part of the refusal
        bankinstaller::Limits limits = {};
    };
    // A default package has three entries, one more than the 2 allowed here.
    const bankinstaller::Limits small{2, 1 << 20, 2 << 20, 64 * 1024};
    // The 204-byte bank exceeds the 100 bytes allowed here, while three entries stay below 64.
    const bankinstaller::Limits tiny{64, 100, 2 << 20, 64 * 1024};
    const Case cases[] = {
        {"absolute path",
         [](Package& p) {
             p.unlisted.push_back({"/etc/evil", "x"});
         },
         "not allowed"},
        {"parent folder",
         [](Package& p) {
             p.unlisted.push_back({"../evil.sf2", "x"});
         },
         "not allowed"},
        {"parent folder inside",
         [](Package& p) {
             // Starts harmlessly, but "docs/.." cancels out and the remaining "../x" leaves the
             // folder. A check of the first path part alone would miss it.
             p.unlisted.push_back({"docs/../../x", "x"});
         },
         "not allowed"},
        {"backslash",
         [](Package& p) {
             p.unlisted.push_back({"docs\\x", "x"});
         },
         "not allowed"},
        {"drive letter",
         [](Package& p) {
             p.unlisted.push_back({"C:x", "x"});
         },
         "not allowed"},
        {"symbolic link",
         [](Package& p) {
             // In a ZIP archive a symbolic link stores its target as the entry's content; the mode
             // alone marks it as a link.
             p.unlisted.push_back({"link", "/etc/passwd", S_IFLNK | 0777});
         },
         "link or a special file"},
        {"device",
         [](Package& p) {
             p.unlisted.push_back({"dev", "", S_IFCHR | 0666});
         },
         "link or a special file"},
        {"pipe",
         [](Package& p) {
             p.unlisted.push_back({"fifo", "", S_IFIFO | 0666});
         },
         "link or a special file"},
        {"same name in another case",
         [](Package& p) {
             // Differs from the listed bank only in case, so both would be one file on a file
             // system that ignores case.
             p.unlisted.push_back({"BANK.sf2", "RIFF"});
         },
         "appears twice"},
        {"too many entries", [](Package&) {}, "too many entries", small},
        {"entry too large", [](Package&) {}, "too large", tiny},
        {"no manifest", [](Package& p) { p.withManifest = false; }, "no manifest"},
        {"unlisted file",
         [](Package& p) {
             p.unlisted.push_back({"extra.sf2", "RIFF"});
         },
         "not listed"},
        {"listed file missing",
         [](Package& p) {
             p.editManifest = [](QJsonObject& m) {
                 QJsonArray files = m["files"].toArray();
                 files.append(
                     QJsonObject{{"path", "gone.sf2"}, {"size", 1}, {"sha256", QString(64, 'a')}});
                 // toArray() returned a copy, so the changed list has to be put back into the
                 // manifest.
                 m["files"] = files;
             };
         },
         "missing from the package"},
        {"checksum differs",
         [](Package& p) {
             p.editManifest = [](QJsonObject& m) {
                 QJsonArray files = m["files"].toArray();
                 QJsonObject first = files[0].toObject();
                 // Has the length of a SHA-256 in hex, so the comparison with the content is what
                 // fails, not the form.
                 first["sha256"] = QString(64, '0');
                 files[0] = first;
                 m["files"] = files;
             };
         },
         "checksum"},
        {"size differs",
         [](Package& p) {
             p.editManifest = [](QJsonObject& m) {
                 QJsonArray files = m["files"].toArray();
                 QJsonObject first = files[0].toObject();
                 // The bank really holds 204 bytes, so its data runs past the declared 10.
                 first["size"] = 10;
                 files[0] = first;
                 m["files"] = files;
             };
         },
         "larger than the manifest"},
        {"id with a path", [](Package& p) { p.id = "../banks"; }, "id"},
        {"id in capitals", [](Package& p) { p.id = "Strings"; }, "id"},
        {"SoundFont not listed", [](Package& p) { p.soundfont = "other.sf2"; }, "SoundFont"},
        {"not a SoundFont", [](Package& p) { p.soundfont = "docs/readme.txt"; }, "SoundFont"},
        {"wrong format",
         [](Package& p) { p.editManifest = [](QJsonObject& m) { m["format"] = 2; }; }, "format"},
    };
    // A new folder and package for each case keep one case's changes and files out of the next.
    // The checks are EXPECT, so one failure does not hide the remaining cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        Package package;
        c.change(package);
        const QString path = package.write(dir.path() + "/p.kvbank");
        const QString banks = dir.path() + "/Soundbanks";
        const bankinstaller::Result result = bankinstaller::install(path, banks, c.limits);
        EXPECT_FALSE(result.installed);
        // Matching the reason matters: a package refused for some other fault would otherwise pass
        // unnoticed.
        EXPECT_TRUE(result.error.contains(QLatin1String(c.reason))) << result.error.toStdString();
        // Nothing reached the sound-bank folder, not even a temporary folder.
        EXPECT_TRUE(folderContents(banks).isEmpty())
            << folderContents(banks).join(' ').toStdString();
        // Where "../evil.sf2" would land if it were resolved from the sound-bank folder.
        EXPECT_FALSE(QFileInfo::exists(dir.path() + "/evil.sf2"));
    }

    QTemporaryDir dir;
    QFile notZip(dir.path() + "/n.kvbank");
    ASSERT_TRUE(notZip.open(QIODevice::WriteOnly));
    notZip.write("not an archive");
    // Closing flushes the text to disk before the installer opens the file.
    notZip.close();
    EXPECT_TRUE(bankinstaller::install(notZip.fileName(), dir.path() + "/b")
                    .error.contains("not a ZIP archive"));
}

// Installs a bank, replaces it with another package of the same id, then offers a refused one.
// After each step the exact folder listing is compared, which would also reveal temporary folders
// left behind.
TEST(BankInstaller, InstallsAndReplacesABankInOneStep)
{
    QTemporaryDir dir;
    const QString banks = dir.path() + "/Soundbanks";
    Package first;
    const bankinstaller::Result installed =
        bankinstaller::install(first.write(dir.path() + "/1.kvbank"), banks);
    ASSERT_TRUE(installed.installed) << installed.error.toStdString();
    // The folder is named after the package id, not after the archive "1.kvbank" or the display
    // name.
    EXPECT_EQ(installed.folder, banks + "/warm-strings");
    EXPECT_EQ(folderContents(banks), QStringList{"warm-strings"});
    EXPECT_EQ(folderContents(installed.folder), (QStringList{"bank.sf2", "docs", "manifest.json"}));
    QFile font(installed.folder + "/bank.sf2");
    ASSERT_TRUE(font.open(QIODevice::ReadOnly));
    EXPECT_EQ(font.readAll(), first.files[0].bytes);
    EXPECT_EQ(bankinstaller::installedSoundFonts(banks),
              QStringList{installed.folder + "/bank.sf2"});

    // A newer version replaces the folder as a whole; a refused one leaves it as it was.
    Package second;
    // The id stays "warm-strings", so this goes to the same folder. It has no docs folder, so the
    // disappearance of "docs" below proves that the old content was replaced and not merged.
    second.files = {{"bank.sf2", QByteArray("RIFF") + QByteArray(300, 't')}};
    ASSERT_TRUE(bankinstaller::install(second.write(dir.path() + "/2.kvbank"), banks).installed);
    EXPECT_EQ(folderContents(banks), QStringList{"warm-strings"});
    EXPECT_EQ(folderContents(installed.folder), (QStringList{"bank.sf2", "manifest.json"}));
    Package broken = second;
    broken.unlisted.push_back({"../x", "x"});
    EXPECT_FALSE(bankinstaller::install(broken.write(dir.path() + "/3.kvbank"), banks).installed);
    // Opened anew by path, since the earlier QFile still holds the file of the first version.
    QFile replaced(installed.folder + "/bank.sf2");
    ASSERT_TRUE(replaced.open(QIODevice::ReadOnly));
    EXPECT_EQ(replaced.readAll(), second.files[0].bytes);
    EXPECT_EQ(folderContents(banks), QStringList{"warm-strings"});
}

// Some zip writers store permissions without the file-type bits: such entries are regular
// files, and the package installs.
TEST(BankInstaller, EntriesWithoutFileTypeBitsAreRegularFiles)
{
    QTemporaryDir dir;
    Package package;
    // 0644 has permissions but no type bits, and being nonzero it makes write() store the
    // attributes. The manifest entry, added inside write(), keeps the library's default.
    for (Entry& file : package.files)
        file.mode = 0644;
    const bankinstaller::Result result =
        bankinstaller::install(package.write(dir.path() + "/plain.kvbank"), dir.path() + "/b");
    ASSERT_TRUE(result.installed) << result.error.toStdString();
    EXPECT_EQ(folderContents(result.folder), (QStringList{"bank.sf2", "docs", "manifest.json"}));
}

// Runs the real program three times: status 0 for an installed bank, 1 for a refused package and 2
// when the target folder argument is missing. The environment has to name the program, otherwise
// the test fails at once.
TEST(BankInstaller, TheProgramReportsEachRefusalAndItsStatus)
{
    const QString program = qEnvironmentVariable("PLENORA_BANK_INSTALLER");
    ASSERT_FALSE(program.isEmpty());
    QTemporaryDir dir;
    const QString good = Package().write(dir.path() + "/good.kvbank");
    Package bad;
    bad.unlisted.push_back({"/abs", "x"});
    const QString refused = bad.write(dir.path() + "/bad.kvbank");
    const QString banks = dir.path() + "/Soundbanks";

    QProcess run;
    run.start(program, {"--silent", good, banks});
    // Also false when the program could not be started, so the exit code is read only after a real
    // run. The same QProcess can start again only once the previous run has ended.
    ASSERT_TRUE(run.waitForFinished(20000));
    EXPECT_EQ(run.exitCode(), 0);
    EXPECT_TRUE(run.readAllStandardOutput().isEmpty());
    EXPECT_TRUE(QFileInfo(banks + "/warm-strings/bank.sf2").isFile());

    run.start(program, {"--silent", refused, banks});
    ASSERT_TRUE(run.waitForFinished(20000));
    EXPECT_EQ(run.exitCode(), 1);
    // The message has to name the package file as well as the reason, so that the user can tell
    // which package was refused.
    EXPECT_TRUE(run.readAllStandardError().contains("bad.kvbank: the entry name"));

    run.start(program, {"--silent", good});
    ASSERT_TRUE(run.waitForFinished(20000));
    EXPECT_EQ(run.exitCode(), 2);
}

} // namespace
