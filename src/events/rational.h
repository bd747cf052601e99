#pragma once

#include <cstdint>
#include <exception>
#include <iosfwd>

namespace utils {

// Exact fraction of two 32-bit integers, the unit of musical time throughout the program.
// Always stored in lowest terms with a positive denominator; zero is 0/1, so two values are
// equal exactly when their fields are. Products and quotients are formed in 32 bits (they wrap
// on overflow); sums, differences and comparisons are formed in wider integers and are exact.
class rational
{
public:
    // Thrown on a zero denominator. Carries no message of its own.
    class RationalException : public std::exception
    {
    public:
        const char* what() const noexcept override;
    };

    constexpr rational() noexcept = default;
    constexpr rational(int n) noexcept : m_num(n) {}
    // Throws RationalException when den is 0, whatever num is.
    rational(int num, int den);

    rational& operator=(int n) noexcept;

    int numerator() const noexcept { return m_num; }
    int denominator() const noexcept { return m_den; }
    float toFloat() const noexcept;
    double toDouble() const noexcept { return double(m_num) / double(m_den); }

    bool operator==(const rational& o) const noexcept
    {
        return m_num == o.m_num && m_den == o.m_den;
    }
    bool operator!=(const rational& o) const noexcept { return !(*this == o); }
    bool operator==(int n) const noexcept { return m_num == n && m_den == 1; }
    bool operator!=(int n) const noexcept { return !(*this == n); }
    // Denominators are positive, so comparing a/b with c/d is comparing a*d with c*b, which
    // fits in 64 bits for any pair of 32-bit values. Inline: ordered containers of positions
    // compare all the time.
    bool operator<(const rational& o) const noexcept
    {
        return static_cast<long long>(m_num) * o.m_den < static_cast<long long>(o.m_num) * m_den;
    }
    bool operator>(const rational& o) const noexcept { return o < *this; }
    bool operator<=(const rational& o) const noexcept { return *this < o || *this == o; }
    bool operator>=(const rational& o) const noexcept { return *this > o || *this == o; }
    bool operator<(int n) const noexcept
    {
        return static_cast<long long>(m_num) < static_cast<long long>(n) * m_den;
    }
    bool operator>(int n) const noexcept
    {
        return static_cast<long long>(m_num) > static_cast<long long>(n) * m_den;
    }
    bool operator<=(int n) const noexcept { return *this < n || *this == n; }
    bool operator>=(int n) const noexcept { return *this > n || *this == n; }

    rational& operator+=(const rational& o) noexcept;
    rational& operator-=(const rational& o) noexcept;
    rational& operator*=(const rational& o);
    // Throws RationalException when o is zero; this value is then left unchanged.
    rational& operator/=(const rational& o);

    rational operator+(const rational& o) const noexcept { return rational(*this) += o; }
    rational operator-(const rational& o) const noexcept { return rational(*this) -= o; }
    rational operator*(const rational& o) const;
    rational operator/(const rational& o) const { return rational(*this) /= o; }
    rational operator*(int n) const;
    rational operator/(int n) const { return rational(*this) /= rational(n); }
    rational operator-() const noexcept;

private:
    static int gcd(int a, int b) noexcept;
    static long long gcd(long long a, long long b) noexcept;
    static int lcm(int a, int b) noexcept;
    static void normalize(int& num, int& den);
    static void normalize(long long& num, long long& den);
    // Sum (sign +1) or difference (sign -1) through the wide path.
    void addScaled(const rational& o, int sign) noexcept;

    int m_num = 0;
    int m_den = 1;
};

std::ostream& operator<<(std::ostream& os, const rational& r);

} // namespace utils
