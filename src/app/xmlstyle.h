#pragma once

#include <QString>

#include <array>
#include <memory>
#include <string>

class KVRendererStylesheet;

namespace filesystem {
class FileHandle;
}
namespace utils {
class XMLDocument;
class XMLElement;
} // namespace utils

// A style in the ".style" XML form: a root "Style" whose children give renderer style keys with
// typed values ("RendererAttribute"), the four page header and footer templates of a score and
// a music font ("SVGFont"), applied in document order over the built-in defaults.
//
// Numbers are read the same way whatever the process locale. A typed value that does not hold
// the numbers its type needs (or a colour component outside 0-255) is skipped, as are unknown
// elements, unknown types and attributes without a name. A music font must be a plain file
// name in the fonts folder; any other is skipped.
class XmlStyle
{
public:
    // The template kinds, as kv::Score::setHeaderAndFooter takes them.
    enum TemplateKind
    {
        FirstHeader = 0,
        FirstFooter = 1,
        Header = 2,
        Footer = 3,
    };

    ~XmlStyle();

    // Reads a style from the handle's position to its end. A font named by "SVGFont" becomes
    // the key "Global/SVGFont" with the path fontsFolder + "/" + name (the name alone without a
    // folder). Null when the text is not XML or its root is not "Style"; error then says why.
    static std::unique_ptr<XmlStyle> read(filesystem::FileHandle* handle,
                                          const QString& fontsFolder, QString* error = nullptr);
    static std::unique_ptr<XmlStyle> parse(const std::string& text, const QString& fontsFolder,
                                           QString* error = nullptr);

    const KVRendererStylesheet& stylesheet() const { return *m_stylesheet; }
    // The template of one kind; empty when the style gives none, which leaves a score's own.
    const std::string& templateText(int kind) const;
    // The path of the last "SVGFont" kept, empty without one.
    const QString& musicFontPath() const { return m_musicFontPath; }

    // True for a name that names a file directly inside a folder: not empty, no "/" or "\",
    // not "." or "..".
    static bool isPlainFileName(const QString& name);

private:
    XmlStyle();
    static std::unique_ptr<XmlStyle> fromDocument(const utils::XMLDocument& document, bool read,
                                                  const QString& fontsFolder, QString* error);
    void readRoot(const utils::XMLElement& root, const QString& fontsFolder);
    void readAttribute(const utils::XMLElement& element);

    std::unique_ptr<KVRendererStylesheet> m_stylesheet;
    std::array<std::string, 4> m_templates;
    QString m_musicFontPath;
};
