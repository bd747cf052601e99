/*
 * Does the arithmetic behind the fraction type and reduces its results. Products and quotients go
 * through a wrapping 32-bit multiplication and then normalize(); sums and differences share
 * addScaled(), which does its own reduction in 128 bits. Negation and assignment from a whole
 * number skip the reduction, because they cannot introduce a common factor.
 */
#include "events/rational.h"

#include <cstdlib>
#include <ostream>

namespace utils {

namespace {

// 32-bit product that wraps instead of invoking undefined behaviour.
int mul32(int a, int b) noexcept
{
    return static_cast<int>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

// INT_MIN has no positive counterpart and comes back unchanged, where plain -a would be undefined.
int neg32(int a) noexcept
{
    return static_cast<int>(0u - static_cast<std::uint32_t>(a));
}

std::uint64_t absU64(long long v) noexcept
{
    return v < 0 ? 0ull - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
}

// Euclid's algorithm: for 12 and 18 the pair goes (18, 12), (12, 6), (6, 0) and gives 6. When one
// argument is 0 the other is returned, so two zeros give 0.
std::uint64_t gcdU64(std::uint64_t a, std::uint64_t b) noexcept
{
    while (b != 0) {
        std::uint64_t t = a % b;
        a = b;
        b = t;
    }
    return a;
}

} // namespace

const char* rational::RationalException::what() const noexcept
{
    return "utils::rational: zero denominator";
}

rational::rational(int num, int den) : m_num(num), m_den(den)
{
    // Tested here because normalize() turns a zero numerator into 0/1 before it looks at the
    // denominator, so 0/0 would otherwise be accepted.
    if (den == 0)
        throw RationalException();
    normalize(m_num, m_den);
}

rational& rational::operator=(int n) noexcept
{
    m_num = n;
    m_den = 1;
    return *this;
}

float rational::toFloat() const noexcept
{
    return static_cast<float>(static_cast<double>(m_num) / static_cast<double>(m_den));
}

int rational::gcd(int a, int b) noexcept
{
    // Computed on unsigned magnitudes so that INT_MIN does not overflow; the only result that
    // does not fit (2^31) wraps, and normalize copes with that case.
    return static_cast<int>(gcdU64(absU64(a), absU64(b)));
}

long long rational::gcd(long long a, long long b) noexcept
{
    return static_cast<long long>(gcdU64(absU64(a), absU64(b)));
}

int rational::lcm(int a, int b) noexcept
{
    int g = gcd(a, b);
    if (g == 0)
        return 0;
    // Dividing before multiplying keeps the intermediate value small: 4 and 6 give 4 * (6 / 2) =
    // 12.
    return a > b ? mul32(a / g, b) : mul32(a, b / g);
}

void rational::normalize(int& num, int& den)
{
    long long n = num, d = den;
    normalize(n, d);
    num = static_cast<int>(n);
    den = static_cast<int>(d);
}

void rational::normalize(long long& num, long long& den)
{
    if (num == 0) {
        den = 1;
        return;
    }
    if (den == 0)
        throw RationalException();
    std::uint64_t g = gcdU64(absU64(num), absU64(den));
    // Moves the sign to the numerator: 6/-4 has g = 2, becomes -6/4 here and -3/2 below.
    if (den < 0) {
        num = static_cast<long long>(0ull - static_cast<std::uint64_t>(num));
        den = static_cast<long long>(0ull - static_cast<std::uint64_t>(den));
    }
    if (g > 1) {
        // The cast keeps the division signed; dividing by the unsigned g would turn a negative
        // numerator into a huge positive one.
        num /= static_cast<long long>(g);
        den /= static_cast<long long>(g);
    }
}

void rational::addScaled(const rational& o, int sign) noexcept
{
    // The common denominator is formed in 64 bits and the cross terms in 128 bits, so sums of
    // any two stored values are exact before they are reduced and truncated to 32 bits.
    const long long b = m_den, d = o.m_den;
    const long long g = gcd(b, d);
    // For 1/6 + 1/3, g is 3 and L is 6 / 3 * 3 = 6; the cross terms are 1 and 2, and the sum 3/6
    // is reduced by 3 to 1/2.
    const __int128 L = static_cast<__int128>(b / g) * d;
    __int128 x = (L / b) * m_num;
    __int128 y = (L / d) * o.m_num;
    __int128 n = sign > 0 ? x + y : x - y;
    __int128 den = L;
    if (n == 0) {
        m_num = 0;
        m_den = 1;
        return;
    }
    __int128 a = n < 0 ? -n : n, c = den;
    while (c != 0) {
        __int128 t = a % c;
        a = c;
        c = t;
    }
    n /= a;
    den /= a;
    // Both operands have been read by now, so o may be this same object.
    m_num = static_cast<int>(static_cast<std::uint32_t>(static_cast<unsigned __int128>(n)));
    m_den = static_cast<int>(static_cast<std::uint32_t>(static_cast<unsigned __int128>(den)));
}

rational& rational::operator+=(const rational& o) noexcept
{
    addScaled(o, 1);
    return *this;
}

rational& rational::operator-=(const rational& o) noexcept
{
    addScaled(o, -1);
    return *this;
}

rational& rational::operator*=(const rational& o)
{
    *this = *this * o;
    return *this;
}

rational& rational::operator/=(const rational& o)
{
    // Multiplies by the reciprocal: 1/2 divided by -3/4 gives 4/-6, which normalize() turns into
    // -2/3. Working on locals leaves this value intact if a step throws.
    int n = mul32(m_num, o.m_den);
    int d = mul32(m_den, o.m_num);
    if (d == 0)
        throw RationalException();
    normalize(n, d);
    m_num = n;
    m_den = d;
    return *this;
}

rational rational::operator*(const rational& o) const
{
    rational r;
    int n = mul32(m_num, o.m_num);
    int d = mul32(m_den, o.m_den);
    normalize(n, d);
    r.m_num = n;
    r.m_den = d;
    return r;
}

rational rational::operator*(int k) const
{
    return *this * rational(k);
}

rational rational::operator-() const noexcept
{
    rational r;
    r.m_num = neg32(m_num);
    r.m_den = m_den;
    return r;
}

std::ostream& operator<<(std::ostream& os, const rational& r)
{
    // The denominator is printed even when it is 1, so 3 appears as 3/1.
    return os << r.numerator() << '/' << r.denominator();
}

} // namespace utils
