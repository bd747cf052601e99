/*
 * Turns style XML into a renderer stylesheet, four template texts and a music font path. Both
 * entry points parse into a document and pass it, with the parser's verdict, to one shared step
 * that either refuses it or walks the root's children in order. Only unparsed text or a wrong root
 * fails the whole style; a bad font name or typed value costs a warning and is passed over, so the
 * rest still applies.
 */
#include "app/xmlstyle.h"

#include "renderer/interfaces/kvrendererstylesheet.h"
#include "utils/xmldocument.h"
#include "utils/xmlelement.h"

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringList>

#include <cmath>
#include <optional>
#include <vector>

namespace {

// The length is passed along, so a zero byte inside the text does not end it early.
QString qText(const std::string& text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The first `count` whole numbers of a text of numbers separated by white space; further
// numbers are ignored. Nothing when fewer are there or one of them is not a whole number.
std::optional<std::vector<int>> numbers(const QString& text, int count)
{
    // simplified() turns tabs and line breaks into single spaces, so splitting at one character is
    // enough: " 10\n\t20 " gives "10" and "20".
    const QStringList parts = text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() < count)
        return std::nullopt;
    std::vector<int> values;
    // Only the first `count` parts are looked at: with a count of 2, "1 2 x" gives 1 and 2, while
    // "1 2.5" gives nothing.
    for (int i = 0; i < count; ++i) {
        bool ok = false;
        const int value = parts.at(i).toInt(&ok, 10); // always the C locale
        if (!ok)
            return std::nullopt;
        values.push_back(value);
    }
    return values;
}

// Sets `key` from one typed child; false when the child's name is not a type or its text does
// not hold a value of that type.
bool setTyped(KVRendererStylesheet& style, const QString& key, const std::string& type,
              const QString& text)
{
    // A bool is written as a number: "0" is false, "1" and "-3" are true, and the word "true" is
    // refused because it is not a whole number.
    if (type == "int" || type == "bool") {
        const auto n = numbers(text, 1);
        if (!n)
            return false;
        if (type == "int")
            style.setIntValue(key, n->at(0));
        else
            style.setBoolValue(key, n->at(0) != 0);
        return true;
    }
    if (type == "float") {
        bool ok = false;
        const float value = text.trimmed().toFloat(&ok); // always the C locale
        // toFloat() accepts "inf" and "nan" as valid, so they are refused here separately.
        if (!ok || !std::isfinite(value))
            return false;
        style.setFloatValue(key, value);
        return true;
    }
    if (type == "string") {
        // Text is stored as it stands, with outer white space kept; an empty text is a valid value
        // too.
        style.setStringValue(key, text);
        return true;
    }
    if (type == "point" || type == "size") {
        const auto n = numbers(text, 2);
        if (!n)
            return false;
        if (type == "point")
            style.setPointValue(key, QPoint(n->at(0), n->at(1)));
        else
            style.setSizeValue(key, QSize(n->at(0), n->at(1)));
        return true;
    }
    if (type == "rect") {
        const auto n = numbers(text, 4);
        if (!n)
            return false;
        // The order is x, y, width, height, not two corners: "10 20 100 50" covers x from 10 to
        // 109.
        style.setRectValue(key, QRect(n->at(0), n->at(1), n->at(2), n->at(3)));
        return true;
    }
    if (type == "color") {
        const auto n = numbers(text, 3);
        if (!n)
            return false;
        // All three components are checked before the key is set, so "255 0 300" leaves its
        // earlier value in place.
        for (int component : *n)
            if (component < 0 || component > 255)
                return false;
        // Alpha is fixed at 255; a fourth number in the text has no effect.
        style.setColorValue(key, QColor(n->at(0), n->at(1), n->at(2), 255));
        return true;
    }
    return false;
}

} // namespace

XmlStyle::XmlStyle() : m_stylesheet(std::make_unique<KVRendererStylesheet>()) {}

// Defined here, where KVRendererStylesheet is complete: the header only declares it, and deleting
// it through the unique_ptr needs the full type.
XmlStyle::~XmlStyle() = default;

std::unique_ptr<XmlStyle> XmlStyle::read(filesystem::FileHandle* handle, const QString& fontsFolder,
                                         QString* error)
{
    utils::XMLDocument document;
    // A null handle counts as a failed read and takes the same error path as text that does not
    // parse.
    const bool read = handle && document.read(handle);
    return fromDocument(document, read, fontsFolder, error);
}

std::unique_ptr<XmlStyle> XmlStyle::parse(const std::string& text, const QString& fontsFolder,
                                          QString* error)
{
    utils::XMLDocument document;
    const bool read = document.parse(text);
    return fromDocument(document, read, fontsFolder, error);
}

std::unique_ptr<XmlStyle> XmlStyle::fromDocument(const utils::XMLDocument& document, bool read,
                                                 const QString& fontsFolder, QString* error)
{
    const utils::XMLElement root = document.rootElement();
    // `error` is written only on failure, so a caller tells success by the returned pointer, not
    // by an empty message.
    if (!read || root.name() != "Style") {
        if (error)
            *error = read ? QStringLiteral("not a stylesheet")
                          : QStringLiteral("not a stylesheet: ") + qText(document.errorMessage());
        return nullptr;
    }
    // The constructor is private, which std::make_unique could not call.
    std::unique_ptr<XmlStyle> style(new XmlStyle);
    style->readRoot(root, fontsFolder);
    return style;
}

void XmlStyle::readRoot(const utils::XMLElement& root, const QString& fontsFolder)
{
    // The order must match TemplateKind, since the index of a name here is the slot that
    // templateText() reads: "HeaderTemplate" is at 2, as is Header.
    static const std::array<const char*, 4> templateNames = {
        "FirstHeaderTemplate", "FirstFooterTemplate", "HeaderTemplate", "FooterTemplate"};
    for (const utils::XMLElement& element : root.children()) {
        const std::string name = element.name();
        bool isTemplate = false;
        for (size_t kind = 0; kind < templateNames.size(); ++kind) {
            if (name == templateNames[kind]) {
                // A repeated template element replaces the text of the one before.
                m_templates[kind] = element.CDATA();
                isTemplate = true;
            }
        }
        if (isTemplate)
            continue;
        if (name == "SVGFont") {
            const QString font = qText(element.text()).trimmed();
            // The check comes before the path is built, so a name such as "../x" cannot lead out
            // of the fonts folder. A refused name leaves a font accepted earlier in force.
            if (!isPlainFileName(font)) {
                qWarning("Style: the music font \"%s\" is not a file name of the fonts folder; "
                         "it is ignored.",
                         qUtf8Printable(font));
                continue;
            }
            m_musicFontPath = fontsFolder.isEmpty() ? font : fontsFolder + QLatin1Char('/') + font;
            m_stylesheet->setStringValue(QStringLiteral("Global/SVGFont"), m_musicFontPath);
        } else if (name == "RendererAttribute") {
            readAttribute(element);
        }
    }
}

void XmlStyle::readAttribute(const utils::XMLElement& element)
{
    const QString key = qText(element.attribute("name").value());
    if (key.isEmpty())
        return;
    // Each typed child is applied to the same key in turn; one that is refused does not stop those
    // after it.
    for (const utils::XMLElement& child : element.children()) {
        const QString text = qText(child.text());
        if (!setTyped(*m_stylesheet, key, child.name(), text))
            qWarning("Style: the value \"%s\" of \"%s\" (%s) is not used.", qUtf8Printable(text),
                     qUtf8Printable(key), child.name().c_str());
    }
}

const std::string& XmlStyle::templateText(int kind) const
{
    static const std::string none;
    // Any kind outside 0 to 3 gives the shared empty string, which outlives the style; a reference
    // to a real template is valid only while the style exists.
    return kind >= 0 && kind < int(m_templates.size()) ? m_templates[size_t(kind)] : none;
}

bool XmlStyle::isPlainFileName(const QString& name)
{
    // "." and ".." contain no separator, so they need tests of their own; a name that merely
    // starts with dots, such as "..a", passes.
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) &&
           !name.contains(QLatin1Char('\\')) && name != QLatin1String(".") &&
           name != QLatin1String("..");
}
