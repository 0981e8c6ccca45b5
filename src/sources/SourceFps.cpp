/*
 * Keeps the lists in a vector of owning pointers, so removing one moves those behind it down a
 * place and an index held from before may name another list.
 */
#include "sources/SourceFps.h"

TSourceFPS *SourceFPS = nullptr;

TSimpleChaps *TSourceFPS::GetItem(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return m_items[size_t(index)].get();
}

int TSourceFPS::Add(std::unique_ptr<TSimpleChaps> list)
{
    m_items.push_back(std::move(list));
    return Count() - 1;
}

bool TSourceFPS::Delete(int index)
{
    if (index < 0 || index >= Count())
        return false;
    m_items.erase(m_items.begin() + index);
    return true;
}

std::unique_ptr<TSimpleChaps> TSourceFPS::Extract(int index)
{
    if (index < 0 || index >= Count())
        return nullptr;
    // Moved out before the erase, which would otherwise destroy the list.
    std::unique_ptr<TSimpleChaps> out = std::move(m_items[size_t(index)]);
    m_items.erase(m_items.begin() + index);
    return out;
}
