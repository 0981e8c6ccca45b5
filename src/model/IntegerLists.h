#pragma once
// Growable lists of signed integers: chapter numbers (32-bit) and times (64-bit).
#include <QList>
#include <QtGlobal>

#include <algorithm>

template <typename T>
class TIntegerListOf
{
public:
    TIntegerListOf() = default;
    TIntegerListOf(std::initializer_list<T> values) : m_items(values) {}

    // Appends and returns the new index.
    qsizetype Add(T value)
    {
        m_items.append(value);
        return m_items.size() - 1;
    }
    // First index holding the value, -1 when absent.
    qsizetype IndexOf(T value) const { return m_items.indexOf(value); }

    qsizetype Count() const { return m_items.size(); }
    bool IsEmpty() const { return m_items.isEmpty(); }
    // Out-of-range positions read as 0 and are ignored on write, insert and delete.
    T Get(qsizetype index) const { return index >= 0 && index < m_items.size() ? m_items.at(index) : T(0); }
    T operator[](qsizetype index) const { return Get(index); }
    void Put(qsizetype index, T value)
    {
        if (index >= 0 && index < m_items.size())
            m_items[index] = value;
    }
    // index == Count() appends.
    void Insert(qsizetype index, T value)
    {
        if (index >= 0 && index <= m_items.size())
            m_items.insert(index, value);
    }
    void Delete(qsizetype index)
    {
        if (index >= 0 && index < m_items.size())
            m_items.removeAt(index);
    }
    void Clear() { m_items.clear(); }
    void SortAscending() { std::sort(m_items.begin(), m_items.end()); }

    const QList<T> &Items() const { return m_items; }
    auto begin() const { return m_items.cbegin(); }
    auto end() const { return m_items.cend(); }
    bool operator==(const TIntegerListOf &other) const = default;

private:
    QList<T> m_items;
};

using IntegerList = TIntegerListOf<qint32>;
using TListInt64 = TIntegerListOf<qint64>;
