#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace utils {

// Typed value of the model's attributes: null, bool, int, unsigned, double or UTF-8 string.
// The typed getters convert between the numeric kinds and bool; a string converts to a number
// only when it holds one completely. A value that cannot convert gives the getter's default.
class Variant
{
public:
    enum class Type
    {
        Null,
        Bool,
        Int,
        UInt,
        Double,
        String
    };

    Variant() = default;
    Variant(bool v) : m_value(v) {}
    Variant(int v) : m_value(v) {}
    Variant(unsigned v) : m_value(v) {}
    Variant(double v) : m_value(v) {}
    Variant(float v) : m_value(double(v)) {}
    Variant(std::string v) : m_value(std::move(v)) {}
    Variant(const char* v) : m_value(std::string(v ? v : "")) {}

    Type type() const { return static_cast<Type>(m_value.index()); }
    bool isNull() const { return type() == Type::Null; }
    bool isValid() const { return !isNull(); }
    bool isNumeric() const;
    static const char* typeName(Type t);

    bool getBool(bool defaultValue = false) const;
    int getInt(int defaultValue = 0) const;
    unsigned getUInt(unsigned defaultValue = 0) const;
    double getDouble(double defaultValue = 0.0) const;
    float getFloat(float defaultValue = 0.0f) const { return float(getDouble(defaultValue)); }
    // Numbers are written in their shortest exact form; null gives the default.
    std::string getString(const std::string& defaultValue = {}) const;

    // Same type and same value; an int and an unsigned of the same value are not equal.
    bool operator==(const Variant& o) const { return m_value == o.m_value; }
    bool operator!=(const Variant& o) const { return !(*this == o); }

private:
    std::variant<std::monostate, bool, int, unsigned, double, std::string> m_value;
};

} // namespace utils
