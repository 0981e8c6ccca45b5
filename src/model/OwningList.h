#pragma once
// The list under every level of the chapter and tags trees: it owns its elements, hands out
// borrowed pointers, and answers positions outside the list with none / false instead of failing.
// A list whose elements several lists hold at once names std::shared_ptr<T> as its holder.
#include <memory>
#include <utility>
#include <vector>

template <class T, class THolder = std::unique_ptr<T>>
class TOwningList
{
public:
    TOwningList() = default;
    TOwningList(const TOwningList &) = delete;
    TOwningList &operator=(const TOwningList &) = delete;

    int Count() const { return int(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    bool InRange(int index) const { return index >= 0 && index < Count(); }
    T *At(int index) const { return InRange(index) ? m_items[size_t(index)].get() : nullptr; }
    T *First() const { return At(0); }
    T *Last() const { return At(Count() - 1); }
    int IndexOf(const T *item) const
    {
        for (size_t i = 0; i < m_items.size(); ++i)
            if (m_items[i].get() == item)
                return int(i);
        return -1;
    }
    // Inserts at a position between 0 and Count(); none (and the item freed) otherwise.
    T *Insert(int index, THolder item)
    {
        if (!item || index < 0 || index > Count())
            return nullptr;
        T *raw = item.get();
        m_items.insert(m_items.begin() + index, std::move(item));
        return raw;
    }
    T *Append(THolder item) { return Insert(Count(), std::move(item)); }
    // Takes the element out without freeing it.
    THolder Take(int index)
    {
        if (!InRange(index))
            return nullptr;
        THolder item = std::move(m_items[size_t(index)]);
        m_items.erase(m_items.begin() + index);
        return item;
    }
    bool Delete(int index) { return Take(index) != nullptr; }
    // Every element in its order, the list left empty (taking them one by one from the front
    // moves the rest each time).
    std::vector<THolder> TakeAll() { return std::exchange(m_items, {}); }
    // Appends every element of other in its order, other left empty.
    void AppendAll(TOwningList &other)
    {
        if (m_items.empty()) {
            m_items.swap(other.m_items);
            return;
        }
        m_items.reserve(m_items.size() + other.m_items.size());
        for (THolder &item : other.m_items)
            m_items.push_back(std::move(item));
        other.m_items.clear();
    }
    // Both positions must lie in the list.
    bool Move(int from, int to)
    {
        if (!InRange(from) || !InRange(to))
            return false;
        if (from != to) {
            THolder item = std::move(m_items[size_t(from)]);
            m_items.erase(m_items.begin() + from);
            m_items.insert(m_items.begin() + to, std::move(item));
        }
        return true;
    }
    void Clear() { m_items.clear(); }

    class const_iterator
    {
    public:
        using base = typename std::vector<THolder>::const_iterator;
        explicit const_iterator(base it) : m_it(it) {}
        T *operator*() const { return m_it->get(); }
        const_iterator &operator++() { ++m_it; return *this; }
        bool operator!=(const const_iterator &o) const { return m_it != o.m_it; }
    private:
        base m_it;
    };
    const_iterator begin() const { return const_iterator(m_items.begin()); }
    const_iterator end() const { return const_iterator(m_items.end()); }

protected:
    std::vector<THolder> m_items;
};
