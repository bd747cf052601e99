// The installed packages read from the updater's ".kvpack" files.
#include "online/packageregistry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The children go in unescaped and unchecked, so a case can leave out or repeat elements.
QByteArray packageXml(const QByteArray& children)
{
    return "<?xml version=\"1.0\"?>\n<Package>" + children + "</Package>\n";
}

class PackageRegistryTest : public ::testing::Test
{
protected:
    // A failed ASSERT leaves only this helper: the test is marked as failed but runs on. The file
    // is closed when the QFile goes out of scope, so its content is complete before a scan.
    void write(const QString& name, const QByteArray& content)
    {
        QFile file(m_dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // Each call starts from an empty registry, so the records come only from the files in the
    // folder at that moment.
    PackageRegistry scan()
    {
        PackageRegistry registry;
        registry.scan(QDir(m_dir.path()));
        return registry;
    }

    QTemporaryDir m_dir;
};

// One file to write and what the scan should make of it. The revision is compared only when
// storedId is set.
struct FileCase
{
    const char* label;
    const char* fileName;
    QByteArray content;
    // The id the file is stored under, or nullptr when it is dropped.
    const char* storedId;
    int revision;
};

TEST_F(PackageRegistryTest, KeepsOnlyValidFilesNamedAfterTheirId)
{
    // Everything a valid package needs besides its id, so that each case differs from a valid file
    // only in what its label says.
    const QByteArray required = "<Footprint>0A1B</Footprint><Version>1.0</Version><Name>N</Name>";
    const FileCase cases[] = {
        {"no revision reads 0", "alpha.kvpack", packageXml("<Id>alpha</Id>" + required), "alpha",
         0},
        {"revision and prefix", "beta.kvpack",
         packageXml("<Id>beta</Id>" + required +
                    "<Revision>7</Revision><InstallPrefix>/opt/x</InstallPrefix>"),
         "beta", 7},
        {"revision not a number reads 0", "gamma.kvpack",
         packageXml("<Id>gamma</Id>" + required + "<Revision>seven</Revision>"), "gamma", 0},
        {"only the first element of a name counts", "delta.kvpack",
         packageXml("<Id>delta</Id>" + required + "<Revision>3</Revision><Revision>9</Revision>"),
         "delta", 3},
        {"id differs in case from the file name", "epsilon.kvpack",
         packageXml("<Id>Epsilon</Id>" + required), nullptr, 0},
        {"missing name", "zeta.kvpack",
         packageXml("<Id>zeta</Id><Footprint>00</Footprint><Version>1</Version>"), nullptr, 0},
        {"missing footprint", "eta.kvpack",
         packageXml("<Id>eta</Id><Version>1</Version><Name>N</Name>"), nullptr, 0},
        {"not well-formed", "theta.kvpack", "<Package><Id>theta</Id>", nullptr, 0},
        {"empty file", "iota.kvpack", "", nullptr, 0},
        {"other extension ignored", "kappa.xml", packageXml("<Id>kappa</Id>" + required), nullptr,
         0},
    };
    // All the files lie in the folder before the one scan, so this also shows that a bad file does
    // not keep the good ones from being stored.
    for (const FileCase& c : cases)
        write(QString::fromLatin1(c.fileName), c.content);

    const PackageRegistry registry = scan();
    int stored = 0;
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.label);
        const QString id = QString::fromLatin1(c.fileName).section(QLatin1Char('.'), 0, 0);
        if (!c.storedId) {
            EXPECT_FALSE(registry.records().contains(id));
            // Looks for the id with a capital first letter too: for epsilon.kvpack neither
            // "epsilon" nor the "Epsilon" written inside the file may be a key.
            EXPECT_FALSE(registry.records().contains(id.toUpper().left(1) + id.mid(1)));
            continue;
        }
        ++stored;
        ASSERT_TRUE(registry.records().contains(QLatin1String(c.storedId)));
        const InstalledPackageRecord& record = registry.records()[QLatin1String(c.storedId)];
        EXPECT_EQ(record.id, QLatin1String(c.storedId));
        EXPECT_EQ(record.revision, c.revision);
        // The footprint is kept as decoded bytes, not as text: the four digits 0A1B become the two
        // bytes 0x0a and 0x1b.
        EXPECT_EQ(record.footprint, QByteArray("\x0a\x1b"));
        EXPECT_EQ(record.version, QStringLiteral("1.0"));
        EXPECT_EQ(record.name, QStringLiteral("N"));
    }
    // The lookups above only find ids the table knows; the total, 4 here, also rules out a record
    // under some other key.
    EXPECT_EQ(registry.records().size(), stored);
    EXPECT_EQ(registry.records()[QStringLiteral("beta")].installPrefix, QStringLiteral("/opt/x"));
    EXPECT_TRUE(registry.records()[QStringLiteral("alpha")].installPrefix.isEmpty());
}

// A Qt message handler is a plain function and cannot capture, so it reaches the running test's
// list through this pointer. While it is null, warnings are not recorded.
QStringList* seenWarnings = nullptr;

void recordWarning(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtWarningMsg && seenWarnings)
        *seenWarnings << text;
}

TEST_F(PackageRegistryTest, SkipsWhatIsNotASmallRegularFileWithAWarning)
{
    const QByteArray valid = packageXml("<Id>ok</Id><Footprint>00</Footprint><Version>1</Version>"
                                        "<Name>N</Name>");
    write(QStringLiteral("ok.kvpack"), valid);
    // /dev/zero never ends, so the scan must see what the link points to before it reads; reading
    // up to the end of the file would not return.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), m_dir.filePath("zero.kvpack")));
    // A link to a regular file, but the id inside is "ok" and not "linked", so it must add no
    // record either.
    ASSERT_TRUE(QFile::link(m_dir.filePath("ok.kvpack"), m_dir.filePath("linked.kvpack")));
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("folder.kvpack")));
    // The XML is valid and its id matches the file name, so only the size can rule it out: the
    // padding alone equals the limit, and the elements push the file past it.
    write(QStringLiteral("big.kvpack"),
          packageXml("<Id>big</Id><Footprint>00</Footprint><Version>1</Version><Name>N</Name>" +
                     QByteArray(PackageRegistry::MaxPackageFileSize, ' ')));

    QStringList warnings;
    seenWarnings = &warnings;
    // The handler is in place only during the scan. The previous one is restored and the pointer
    // cleared before the checks, so that nothing later writes to this local list.
    const QtMessageHandler previous = qInstallMessageHandler(recordWarning);
    const PackageRegistry registry = scan();
    qInstallMessageHandler(previous);
    seenWarnings = nullptr;

    EXPECT_EQ(registry.records().keys(), QStringList{QStringLiteral("ok")});
    const struct
    {
        const char* name;
        const char* why;
    } skipped[] = {{"zero.kvpack", "not a regular file"},
                   {"folder.kvpack", "not a regular file"},
                   {"big.kvpack", "larger than"}};
    for (const auto& c : skipped) {
        SCOPED_TRACE(c.name);
        // Filtering first by file name and then by reason must leave exactly one line: a missing
        // warning, a repeated one or one with the wrong reason fails.
        EXPECT_EQ(warnings.filter(QLatin1String(c.name)).filter(QLatin1String(c.why)).size(), 1)
            << qPrintable(warnings.join(QLatin1Char('\n')));
    }
}

TEST_F(PackageRegistryTest, AnswersFootprintAndRevisionQuestions)
{
    // Upper-case digits with a blank in the file; the comparison is with lower-case digits.
    write(QStringLiteral("alpha.kvpack"),
          packageXml("<Id>alpha</Id><Footprint>0A 1B</Footprint><Version>1</Version>"
                     "<Name>A</Name><Revision>5</Revision>"));
    const PackageRegistry registry = scan();

    struct Footprint
    {
        const char* id;
        const char* footprint;
        bool installed;
    };
    // An empty footprint matches neither the installed alpha nor the absent beta, so a missing
    // record must not pass as one whose footprint is empty.
    const Footprint footprints[] = {
        {"alpha", "0a1b", true}, {"alpha", "0A1B", false}, {"alpha", "0a1c", false},
        {"alpha", "", false},    {"beta", "0a1b", false},  {"beta", "", false},
    };
    for (const Footprint& f : footprints) {
        SCOPED_TRACE(std::string(f.id) + " " + f.footprint);
        EXPECT_EQ(
            registry.isInstalledWithFootprint(QLatin1String(f.id), QLatin1String(f.footprint)),
            f.installed);
    }

    struct Revision
    {
        const char* id;
        int revision;
        bool installed;
    };
    // The question is whether at least this revision is installed: alpha at 5 satisfies 0 and 5
    // but not 6. The absent beta fails even for 0 and -1, so it must not be treated as a package
    // at revision 0.
    const Revision revisions[] = {
        {"alpha", 0, true}, {"alpha", 5, true},  {"alpha", 6, false},
        {"beta", 0, false}, {"beta", -1, false},
    };
    for (const Revision& r : revisions) {
        SCOPED_TRACE(std::string(r.id) + " " + std::to_string(r.revision));
        EXPECT_EQ(registry.isInstalledAtRevision(QLatin1String(r.id), r.revision), r.installed);
    }
}

TEST(PackageRegistry, MissingFolderAddsNothing)
{
    PackageRegistry registry;
    // A QDir can be made for a path that does not exist, so the scan itself has to cope and return
    // with no records.
    registry.scan(QDir(QStringLiteral("/nonexistent-plenora-updater-folder")));
    EXPECT_TRUE(registry.records().isEmpty());
}

} // namespace
