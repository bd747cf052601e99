#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace utils::properties {

// Typed installation-wide properties (string, int, bool) under slash-separated keys, kept as
// given ("/ui/window//maximized" and "/ui/window/maximized" are two keys).
//
// Two layers: the common layer lives in the common folder (installation-wide), the user layer in
// the user folder. A read answers the user layer's value, else the common one. Writes name their
// layer by scope; save() writes each changed layer to the file FileName in its folder. A stored
// file that cannot be read is ignored line by line: a malformed line is skipped and reported in
// loadWarnings(), never turned into a value. A layer whose file exists but cannot be loaded at all
// (unreadable, larger than MaxFileSize) is never saved: its file is kept as it is.
class _Register
{
public:
    enum Scope
    {
        CommonScope = 0,
        UserScope = 1
    };
    static constexpr char FileName[] = "properties.txt";
    static constexpr std::int64_t MaxFileSize = 16 << 20;

    // A register that belongs to no folder: it keeps its values in memory and save() fails.
    _Register();
    _Register(const std::string& commonFolder, const std::string& userFolder);
    _Register(const _Register&) = delete;
    _Register& operator=(const _Register&) = delete;

    // (Re)loads the process-wide register from the two folders (UTF-8 paths). References taken
    // from getInstance() stay valid. False when a stored file exists but cannot be read.
    static bool initialize(const std::string& commonFolder, const std::string& userFolder);
    // The process-wide register; before initialize() an empty one that belongs to no folder.
    static _Register& getInstance();

    bool propertyExists(const std::string& key) const;
    bool groupExists(const std::string& group) const;
    // Groups only name parts of the key tree; writes do not need them. False for an unknown
    // scope or an empty name.
    bool addGroup(const std::string& group, int scope);

    // writer identifies the caller; the register does not keep it. A write replaces the key's
    // value and type in the scope's layer. False for an unknown scope or an empty key.
    bool writeString(const void* writer, const std::string& key, const std::string& value,
                     int scope);
    bool writeInt(const void* writer, const std::string& key, int value, int scope);
    bool writeBool(const void* writer, const std::string& key, bool value, int scope);

    // True and the value when the key exists with that type; otherwise false and value untouched.
    bool readString(const std::string& key, std::string& value) const;
    bool readInt(const std::string& key, int& value) const;
    bool readBool(const std::string& key, bool& value) const;

    // Writes every changed layer. False when a file cannot be written, when a changed layer's
    // stored file could not be loaded (it is left untouched and the reason logged), or when the
    // register belongs to no folder.
    bool save();

    std::vector<std::string> loadWarnings() const;

private:
    enum class Type
    {
        String,
        Int,
        Bool
    };
    struct Property
    {
        Type type;
        std::string text; // strings as given, ints in decimal, bools as "true"/"false"
    };
    struct Layer
    {
        std::string folder;
        std::map<std::string, Property> properties;
        std::set<std::string> groups;
        bool dirty = false;
        bool unreadable = false; // its file exists but could not be loaded
    };

    void reset(const std::string& commonFolder, const std::string& userFolder);
    bool loadLayer(Layer& layer);
    bool saveLayer(Layer& layer);
    bool write(const std::string& key, Type type, std::string text, int scope);
    const Property* find(const std::string& key, Type type) const;
    Layer* layer(int scope);

    mutable std::mutex m_mutex;
    Layer m_common;
    Layer m_user;
    std::vector<std::string> m_warnings;
};

} // namespace utils::properties
