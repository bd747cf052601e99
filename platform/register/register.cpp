/*
 * Holds typed properties and named groups in two layers, common and user, each with a text file in
 * its own folder. Reads try the user layer first and then the common one; writes change the layer
 * that the scope names and mark it dirty, and save writes out the dirty layers. The read, write
 * and save methods take m_mutex, while layer, find and saveLayer count on their caller to hold it.
 */
#include "utils/properties/register.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <charconv>

namespace utils::properties {

namespace {

// One property or group per line, fields separated by tabs:
//   string<TAB>key<TAB>value | int<TAB>key<TAB>decimal | bool<TAB>key<TAB>true|false
//   group<TAB>name
// Backslash, tab, line feed and carriage return inside fields are escaped as \\ \t \n \r.
const char Header[] = "# Plenora property register 1";

// Leaves no raw tab or line end in a field, so loadLayer can split the file on them. Other bytes,
// UTF-8 included, pass unchanged.
std::string escape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Reverses escape. A backslash at the end or before an unknown letter gives false, with out
// holding the part decoded so far.
bool unescape(const std::string& text, std::string& out)
{
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i == text.size())
            return false;
        switch (text[i]) {
        case '\\':
            out += '\\';
            break;
        case 't':
            out += '\t';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        default:
            return false;
        }
    }
    return true;
}

// Empty fields are kept, since loadLayer goes by the field count and a string value may be empty:
// "string", "key" and nothing after the second tab are still three fields.
std::vector<std::string> splitTabs(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        // At the last field tab is npos, and the oversized length makes substr stop at the line's
        // end.
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

// The whole text must be the number: "12x", " 12", "+12" and values outside int fail. After a
// failure value may have changed, as "12x" sets it to 12 first.
bool parseInt(const std::string& text, int& value)
{
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && !text.empty();
}

QString filePath(const std::string& folder)
{
    return QDir(QString::fromStdString(folder)).filePath(QString::fromLatin1(_Register::FileName));
}

} // namespace

_Register::_Register() = default;

_Register::_Register(const std::string& commonFolder, const std::string& userFolder)
{
    reset(commonFolder, userFolder);
}

// Drops both layers with their unsaved changes and loads them again. It takes no lock, so
// initialize locks around it.
void _Register::reset(const std::string& commonFolder, const std::string& userFolder)
{
    m_common = Layer{commonFolder, {}, {}, false};
    m_user = Layer{userFolder, {}, {}, false};
    // Cleared before the loads, which append to it.
    m_warnings.clear();
    // Remembered so that saveLayer does not replace a file whose content was never loaded.
    m_common.unreadable = !loadLayer(m_common);
    m_user.unreadable = !loadLayer(m_user);
}

// Refills the one instance in place, so references from getInstance stay valid. False means that
// there are warnings: one malformed line is enough, though the other lines are loaded.
bool _Register::initialize(const std::string& commonFolder, const std::string& userFolder)
{
    _Register& r = getInstance();
    const std::lock_guard lock(r.m_mutex);
    r.reset(commonFolder, userFolder);
    return r.m_warnings.empty();
}

_Register& _Register::getInstance()
{
    static _Register instance;
    return instance;
}

// False only for a file that exists but is too large or cannot be opened. An empty folder name or
// a missing file is an empty layer, and a malformed line costs only itself and a warning.
bool _Register::loadLayer(Layer& layer)
{
    if (layer.folder.empty())
        return true;
    const QString path = filePath(layer.folder);
    QFile file(path);
    if (!file.exists())
        return true;
    const std::string name = path.toStdString();
    if (file.size() > MaxFileSize) {
        m_warnings.push_back(name + ": larger than " + std::to_string(MaxFileSize) +
                             " bytes, ignored");
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        m_warnings.push_back(name + ": " + file.errorString().toStdString());
        return false;
    }
    const QByteArray content = file.readAll();
    int lineNumber = 0;
    for (const QByteArray& raw : content.split('\n')) {
        ++lineNumber;
        std::string line = raw.toStdString();
        // Accepts CRLF line ends; a carriage return that belongs to a value is stored escaped, so
        // it is not lost here.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        // Split before unescaping, or an escaped tab inside a value would count as a separator.
        const std::vector<std::string> fields = splitTabs(line);
        std::string key, value;
        bool ok = fields.size() >= 2 && unescape(fields[1], key) && !key.empty();
        if (ok && fields[0] == "group" && fields.size() == 2) {
            layer.groups.insert(key);
            continue;
        }
        ok = ok && fields.size() == 3 && unescape(fields[2], value);
        // The number is stored as printed again, so "007" becomes "7". When a key comes twice, the
        // later line wins.
        int number = 0;
        if (ok && fields[0] == "string")
            layer.properties[key] = {Type::String, value};
        else if (ok && fields[0] == "int" && parseInt(value, number))
            layer.properties[key] = {Type::Int, std::to_string(number)};
        else if (ok && fields[0] == "bool" && (value == "true" || value == "false"))
            layer.properties[key] = {Type::Bool, value};
        else
            m_warnings.push_back(name + ":" + std::to_string(lineNumber) +
                                 ": malformed line skipped");
    }
    return true;
}

bool _Register::saveLayer(Layer& layer)
{
    // An unchanged layer counts as saved, so a common folder that cannot be written does no harm
    // while nobody changes it.
    if (!layer.dirty)
        return true;
    if (layer.unreadable) {
        // Writing only the new keys would lose whatever the stored file holds.
        const std::string why = filePath(layer.folder).toStdString() +
                                ": not saved, the stored file could not be loaded";
        qWarning("Register: %s", why.c_str());
        m_warnings.push_back(why);
        return false;
    }
    if (layer.folder.empty() || !QDir().mkpath(QString::fromStdString(layer.folder)))
        return false;
    std::string out = std::string(Header) + "\n";
    for (const std::string& group : layer.groups)
        out += "group\t" + escape(group) + "\n";
    for (const auto& [key, property] : layer.properties) {
        const char* type = property.type == Type::String ? "string"
                           : property.type == Type::Int  ? "int"
                                                         : "bool";
        out += std::string(type) + "\t" + escape(key) + "\t" + escape(property.text) + "\n";
    }
    // QSaveFile replaces the stored file only on commit, so a failed write leaves the old one
    // whole. The layer then stays dirty, and the next save tries again.
    QSaveFile file(filePath(layer.folder));
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(out.data(), qint64(out.size())) != qint64(out.size()) || !file.commit())
        return false;
    layer.dirty = false;
    return true;
}

// Null for an unknown scope, which addGroup and write turn into false.
_Register::Layer* _Register::layer(int scope)
{
    switch (scope) {
    case CommonScope:
        return &m_common;
    case UserScope:
        return &m_user;
    default:
        return nullptr;
    }
}

bool _Register::propertyExists(const std::string& key) const
{
    const std::lock_guard lock(m_mutex);
    return m_user.properties.count(key) != 0 || m_common.properties.count(key) != 0;
}

bool _Register::groupExists(const std::string& group) const
{
    const std::lock_guard lock(m_mutex);
    return m_user.groups.count(group) != 0 || m_common.groups.count(group) != 0;
}

bool _Register::addGroup(const std::string& group, int scope)
{
    const std::lock_guard lock(m_mutex);
    Layer* target = layer(scope);
    if (!target || group.empty())
        return false;
    // Adding a group that is already there succeeds without making the layer dirty.
    if (target->groups.insert(group).second)
        target->dirty = true;
    return true;
}

// Replaces an existing entry whatever its type, and marks the layer dirty even when the value is
// the same.
bool _Register::write(const std::string& key, Type type, std::string text, int scope)
{
    const std::lock_guard lock(m_mutex);
    Layer* target = layer(scope);
    if (!target || key.empty())
        return false;
    target->properties[key] = Property{type, std::move(text)};
    target->dirty = true;
    return true;
}

bool _Register::writeString(const void*, const std::string& key, const std::string& value,
                            int scope)
{
    return write(key, Type::String, value, scope);
}

bool _Register::writeInt(const void*, const std::string& key, int value, int scope)
{
    return write(key, Type::Int, std::to_string(value), scope);
}

bool _Register::writeBool(const void*, const std::string& key, bool value, int scope)
{
    return write(key, Type::Bool, value ? "true" : "false", scope);
}

// The first layer that has the key decides: a user entry of another type hides a common one of the
// right type, and the result is null. The pointer leads into the layer's map, so use it only under
// the lock.
const _Register::Property* _Register::find(const std::string& key, Type type) const
{
    for (const Layer* l : {&m_user, &m_common}) {
        const auto it = l->properties.find(key);
        if (it != l->properties.end())
            return it->second.type == type ? &it->second : nullptr;
    }
    return nullptr;
}

bool _Register::readString(const std::string& key, std::string& value) const
{
    const std::lock_guard lock(m_mutex);
    const Property* p = find(key, Type::String);
    // On failure value keeps what the caller put there, so it can hold a default.
    if (p)
        value = p->text;
    return p != nullptr;
}

bool _Register::readInt(const std::string& key, int& value) const
{
    const std::lock_guard lock(m_mutex);
    const Property* p = find(key, Type::Int);
    // The text came from std::to_string, in writeInt or in loadLayer, so it parses back.
    return p && parseInt(p->text, value);
}

bool _Register::readBool(const std::string& key, bool& value) const
{
    const std::lock_guard lock(m_mutex);
    const Property* p = find(key, Type::Bool);
    if (p)
        value = p->text == "true";
    return p != nullptr;
}

bool _Register::save()
{
    const std::lock_guard lock(m_mutex);
    if (m_user.folder.empty() && m_common.folder.empty())
        return false;
    // Both layers are tried before the results are combined, so a failure in the common one does
    // not keep the user one from being saved.
    const bool common = saveLayer(m_common);
    const bool user = saveLayer(m_user);
    return common && user;
}

// Returns a copy, usable after the lock is gone. It also holds the warnings that saveLayer adds
// for layers it refuses to write.
std::vector<std::string> _Register::loadWarnings() const
{
    const std::lock_guard lock(m_mutex);
    return m_warnings;
}

} // namespace utils::properties
