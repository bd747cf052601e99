/*
 * Owns the process's FluidSynth synth and the bank loaded into it. A load checks the path, looks
 * at the file's header, creates the synth on first use and then swaps banks; the synth reads every
 * bank through the callbacks here, which choose between a plain file and the engine's file system
 * by the name's prefix. m_mutex serializes loading and recreating, while m_renderMutex covers just
 * the moment a rebuilt synth replaces the old one. Rendering counts its frames so that restart()
 * can find the next block boundary.
 */
#include "soundengine/synthhost.h"

#include "filesystem/filehandle.h"
#include "filesystem/filesystem.h"
#include "wyn/soundengine.h"

#include <fluidsynth.h>

#include <QFileInfo>

#include <cstdio>
#include <cstring>

namespace wyn {

namespace {

void quietLog(int, const char*, void*) {}

// FluidSynth reads SoundFonts through these, so that a bank can come from the engine's file
// system (a name with kFileSystemPrefix) as well as from a plain file.
constexpr char kFileSystemPrefix[] = "wyn-filesystem:";
constexpr char kDefaultBank[] = "Data/Soundbanks/default.sf2";

// After a successful openBank() either plain or handle is set, and a null plain sends the other
// callbacks to handle. The file system is remembered so that closeBank() closes with the one that
// opened the handle, even if the engine has been given another since.
struct BankFile
{
    std::FILE* plain = nullptr;
    filesystem::FileSystem* fileSystem = nullptr;
    filesystem::FileHandle* handle = nullptr;
};

void* openBank(const char* name)
{
    const QByteArray path(name);
    auto* file = new BankFile;
    if (path.startsWith(kFileSystemPrefix)) {
        filesystem::FileSystem* fs = SoundEngine::fileSystem();
        // sizeof counts the terminating zero, hence the -1: the prefix has 15 characters, so
        // "wyn-filesystem:a/b.sf2" becomes "a/b.sf2".
        const QString inside = QString::fromUtf8(path.mid(int(sizeof(kFileSystemPrefix)) - 1));
        if (fs && fs->open(inside, &file->handle, filesystem::FileSystem::Read) && file->handle) {
            file->fileSystem = fs;
            return file;
        }
    } else if ((file->plain = std::fopen(name, "rb"))) {
        return file;
    }
    // Both kinds of failed open end here; a null handle tells the loader that the bank could not
    // be opened.
    delete file;
    return nullptr;
}

int readBank(void* buffer, fluid_long_long_t count, void* handle)
{
    auto* file = static_cast<BankFile*>(handle);
    if (file->plain)
        return std::fread(buffer, 1, static_cast<std::size_t>(count), file->plain) ==
                       static_cast<std::size_t>(count)
                   ? FLUID_OK
                   : FLUID_FAILED;
    // A short read counts as a failure, as in the plain branch, because the loader expects exactly
    // the bytes it asked for.
    return file->handle->read(buffer, count) == count ? FLUID_OK : FLUID_FAILED;
}

int seekBank(void* handle, fluid_long_long_t offset, int origin)
{
    auto* file = static_cast<BankFile*>(handle);
    if (file->plain)
        return std::fseek(file->plain, static_cast<long>(offset), origin) == 0 ? FLUID_OK
                                                                               : FLUID_FAILED;
    const int from = origin == SEEK_CUR   ? filesystem::FileHandle::Current
                     : origin == SEEK_END ? filesystem::FileHandle::End
                                          : filesystem::FileHandle::Begin;
    return file->handle->seek(offset, from) ? FLUID_OK : FLUID_FAILED;
}

fluid_long_long_t tellBank(void* handle)
{
    auto* file = static_cast<BankFile*>(handle);
    return file->plain ? std::ftell(file->plain) : file->handle->pos();
}

int closeBank(void* handle)
{
    auto* file = static_cast<BankFile*>(handle);
    if (file->plain)
        std::fclose(file->plain);
    else if (file->fileSystem)
        file->fileSystem->close(file->handle);
    delete file;
    return FLUID_OK;
}

// The first twelve bytes of a SoundFont: "RIFF", a length, "sfbk".
bool looksLikeSoundFont(const QString& path)
{
    // Opening through openBank() lets this check accept the same prefixed names as the synth.
    // Bytes 4 to 7 hold the length and are not compared; a file under twelve bytes already fails
    // in readBank().
    void* handle = openBank(path.toUtf8().constData());
    if (!handle)
        return false;
    char head[12] = {};
    const bool ok = readBank(head, 12, handle) == FLUID_OK && std::memcmp(head, "RIFF", 4) == 0 &&
                    std::memcmp(head + 8, "sfbk", 4) == 0;
    closeBank(handle);
    return ok;
}

} // namespace

SynthHost& SynthHost::instance()
{
    static SynthHost host;
    return host;
}

SynthHost::~SynthHost()
{
    // The synth goes first, since it refers to the settings it was created with.
    if (fluid_synth_t* s = m_synth.exchange(nullptr))
        delete_fluid_synth(s);
    if (m_settings)
        delete_fluid_settings(m_settings);
}

fluid_synth_t* SynthHost::createSynth(QString* error)
{
    // The settings object is kept for later calls: during recreate() the old synth still depends
    // on it while the new one is being made.
    if (!m_settings)
        m_settings = new_fluid_settings();
    if (!m_settings) {
        if (error)
            *error = QStringLiteral("The synthesizer could not be set up.");
        return nullptr;
    }
    fluid_settings_setnum(m_settings, "synth.sample-rate", 44100.0);
    fluid_settings_setint(m_settings, "synth.audio-groups", kAudioGroups);
    fluid_settings_setint(m_settings, "synth.audio-channels", kAudioGroups);
    fluid_settings_setint(m_settings, "synth.midi-channels", kMidiChannels);
    fluid_settings_setint(m_settings, "synth.polyphony", 512);
    fluid_settings_setnum(m_settings, "synth.gain", 0.5);
    fluid_settings_setint(m_settings, "synth.reverb.active", 0);
    fluid_settings_setint(m_settings, "synth.chorus.active", 0);
    // The core count takes effect when a synth is created, so a changed threading setting needs a
    // new synth rather than an update of the running one.
    fluid_settings_setint(m_settings, "synth.cpu-cores",
                          SoundEngine::getInstance().isMultiThreadingEnabled() ? 2 : 1);
    fluid_synth_t* s = new_fluid_synth(m_settings);
    if (!s) {
        if (error)
            *error = QStringLiteral("The synthesizer could not be created.");
        return nullptr;
    }
    fluid_sfloader_t* loader = new_fluid_defsfloader(m_settings);
    if (loader) {
        // The callbacks are set before the loader is added; from then on the synth owns the loader
        // and frees it with itself.
        fluid_sfloader_set_callbacks(loader, openBank, readBank, seekBank, tellBank, closeBank);
        fluid_synth_add_sfloader(s, loader); // tried before the built-in loader
    }
    return s;
}

int SynthHost::load(fluid_synth_t* s, const QString& path, QString* error)
{
    const int id = fluid_synth_sfload(s, path.toUtf8().constData(), 1);
    if (id == FLUID_FAILED) {
        if (error)
            *error = QStringLiteral("The sound bank \"%1\" could not be loaded.").arg(path);
        return -1;
    }
    return id;
}

bool SynthHost::ensureLoaded(QString* error)
{
    {
        // The inner scope releases m_mutex before soundFontPath() and loadSoundFont(), which both
        // lock it themselves; holding this non-recursive mutex across those calls would deadlock.
        std::lock_guard lock(m_mutex);
        if (m_synth.load() && m_soundFontId.load() >= 0)
            return true;
    }
    QString path = soundFontPath();
    if (path.isEmpty()) {
        filesystem::FileSystem* fs = SoundEngine::fileSystem();
        // The default bank's relative name makes loadSoundFont() take its file system branch,
        // whereas the system bank's absolute path leads to the plain file branch.
        path = fs && fs->exists(kDefaultBank) ? QString(kDefaultBank)
                                              : SoundEngine::defaultSoundFontPath();
    }
    return loadSoundFont(path, error);
}

bool SynthHost::loadSoundFont(const QString& path, QString* error)
{
    std::lock_guard lock(m_mutex);
    // Problems come back to the caller as messages; the library's own log stays quiet.
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
        fluid_set_log_function(level, quietLog, nullptr);
    QString name;
    if (!path.isEmpty() && QFileInfo(path).isRelative()) {
        filesystem::FileSystem* fs = SoundEngine::fileSystem();
        if (!fs || !fs->exists(path)) {
            if (error)
                *error = QStringLiteral("The sound bank \"%1\" cannot be read.").arg(path);
            return false;
        }
        // The prefix is what later routes openBank() to the file system; without it the name would
        // go to fopen().
        name = QString::fromUtf8(kFileSystemPrefix) + path;
    } else {
        const QFileInfo info(path);
        if (path.isEmpty() || !info.isFile() || !info.isReadable()) {
            if (error)
                *error = QStringLiteral("The sound bank \"%1\" cannot be read.").arg(path);
            return false;
        }
        name = info.absoluteFilePath();
    }
    // Checked before any synth is created or changed, so a wrong file leaves the current bank
    // playing.
    if (!looksLikeSoundFont(name)) {
        if (error)
            *error = QStringLiteral("\"%1\" is not a SoundFont file.").arg(path);
        return false;
    }
    if (!m_synth.load()) {
        fluid_synth_t* created = createSynth(error);
        if (!created)
            return false;
        // The synth is published before the generation rises, so a renderer that sees the new
        // number also finds the new synth.
        m_synth.store(created, std::memory_order_release);
        m_generation.fetch_add(1, std::memory_order_acq_rel);
    }
    fluid_synth_t* s = m_synth.load();
    // If the very first load fails, the new synth stays but the id remains -1, so ensureLoaded()
    // tries again next time.
    const int id = load(s, name, error);
    if (id < 0)
        return false;
    // The old bank is unloaded only after its successor has an id; a failed load therefore never
    // leaves the synth without the bank it had.
    const int old = m_soundFontId.exchange(id);
    if (old >= 0)
        fluid_synth_sfunload(s, old, 1);
    m_path = path;
    m_loadedName = name;
    return true;
}

bool SynthHost::recreate(QString* error)
{
    std::lock_guard lock(m_mutex);
    if (!m_synth.load())
        return true; // made with the current setting when first needed
    fluid_synth_t* created = createSynth(error);
    if (!created)
        return false;
    // The name is empty when a synth exists but no bank ever loaded; the new synth then starts
    // without one, and -1 is not treated as an error.
    const int id = m_loadedName.isEmpty() ? -1 : load(created, m_loadedName, error);
    if (!m_loadedName.isEmpty() && id < 0) {
        delete_fluid_synth(created);
        return false;
    }
    fluid_synth_t* old = nullptr;
    {
        // The slow work, creating the synth and reading the bank, is done before this lock is
        // taken. The audio thread only tries the lock, so it misses output just for the short
        // swap.
        std::lock_guard rendering(m_renderMutex);
        old = m_synth.exchange(created, std::memory_order_acq_rel);
        m_soundFontId.store(id);
        // A new synth starts at the beginning of a block, so the count must start over with it.
        m_renderedFrames = 0;
        m_generation.fetch_add(1, std::memory_order_acq_rel);
    }
    // Once the swap has held the render lock, a renderer that takes that lock can no longer be
    // using the old synth.
    delete_fluid_synth(old);
    return true;
}

void SynthHost::process(int frames, int outputCount, float** outputs)
{
    fluid_synth_t* s = synth();
    if (!s || frames <= 0)
        return;
    fluid_synth_process(s, frames, 0, nullptr, outputCount, outputs);
    m_renderedFrames += frames;
}

void SynthHost::restart()
{
    fluid_synth_t* s = synth();
    if (!s)
        return;
    fluid_synth_system_reset(s);
    constexpr int kBlock = 64;
    // After 1000 frames the synth is 40 into a block, so 24 more are needed. The outer modulo
    // turns 64 into 0 when it already stands on a boundary.
    const int leftover = static_cast<int>((kBlock - m_renderedFrames % kBlock) % kBlock);
    if (leftover > 0) {
        float scratch[2][kBlock];
        float* outs[2] = {scratch[0], scratch[1]};
        // Rendered only to advance the synth; the scratch samples are thrown away, and the frames
        // still count towards the block position.
        fluid_synth_process(s, leftover, 0, nullptr, 2, outs);
        m_renderedFrames += leftover;
    }
}

QString SynthHost::soundFontPath() const
{
    std::lock_guard lock(m_mutex);
    return m_path;
}

} // namespace wyn
