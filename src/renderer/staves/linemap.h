#pragma once

#include <QVarLengthArray>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>

// What one beat keeps per staff line (its heads, notes, glyphs): a handful of entries, held
// sorted by line in place. Iterates in ascending line order and allocates nothing for chords
// of up to Inline lines; the lookups of QHash it replaces (value, contains, insert) keep their
// meaning.
template <typename T, qsizetype Inline = 4>
class LineMap
{
    using Entry = std::pair<int, T>;
    using Entries = QVarLengthArray<Entry, Inline>;

    template <typename E, typename V>
    class Iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::remove_const_t<V>;
        using difference_type = std::ptrdiff_t;
        using pointer = V*;
        using reference = V&;

        Iterator() = default;
        explicit Iterator(E* entry) : m_entry(entry) {}
        int key() const { return m_entry->first; }
        V& value() const { return m_entry->second; }
        V& operator*() const { return m_entry->second; }
        V* operator->() const { return &m_entry->second; }
        Iterator& operator++()
        {
            ++m_entry;
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator before = *this;
            ++m_entry;
            return before;
        }
        friend bool operator==(const Iterator& a, const Iterator& b)
        {
            return a.m_entry == b.m_entry;
        }

    private:
        E* m_entry = nullptr;
    };

public:
    using iterator = Iterator<Entry, T>;
    using const_iterator = Iterator<const Entry, const T>;

    bool isEmpty() const { return m_entries.isEmpty(); }
    qsizetype size() const { return m_entries.size(); }
    void clear() { m_entries.clear(); }
    bool contains(int line) const
    {
        const auto it = find(line);
        return it != m_entries.cend() && it->first == line;
    }
    T value(int line, const T& fallback = T()) const
    {
        const auto it = find(line);
        return it != m_entries.cend() && it->first == line ? it->second : fallback;
    }
    // Sets the line's entry, replacing one it had.
    void insert(int line, const T& value) { slot(line) = value; }
    // The line's entry, made default first when it had none.
    T& operator[](int line) { return slot(line); }
    T operator[](int line) const { return value(line); }

    iterator begin() { return iterator(m_entries.data()); }
    iterator end() { return iterator(m_entries.data() + m_entries.size()); }
    const_iterator begin() const { return cbegin(); }
    const_iterator end() const { return cend(); }
    const_iterator cbegin() const { return const_iterator(m_entries.data()); }
    const_iterator cend() const { return const_iterator(m_entries.data() + m_entries.size()); }

    friend bool operator==(const LineMap& a, const LineMap& b)
    {
        return a.m_entries == b.m_entries;
    }

private:
    typename Entries::const_iterator find(int line) const
    {
        return std::lower_bound(m_entries.cbegin(), m_entries.cend(), line,
                                [](const Entry& e, int l) { return e.first < l; });
    }
    T& slot(int line)
    {
        auto it = std::lower_bound(m_entries.begin(), m_entries.end(), line,
                                   [](const Entry& e, int l) { return e.first < l; });
        if (it == m_entries.end() || it->first != line)
            it = m_entries.insert(it, Entry(line, T()));
        return it->second;
    }

    Entries m_entries;
};
