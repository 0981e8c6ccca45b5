#pragma once
// The copy buffer of a chapter or tags tree. It never keeps a raw element pointer: it holds the
// source tree, the tree's and the element's serial numbers and the path, and finds the element
// again in the live tree. A tree being destroyed or cleared calls SourceGone, so a set source
// is always alive.
#include "TreeNodes.h"

#include <mutex>

template <class Tree, class Node>
class TTreeClipboard
{
public:
    // Buffers the element at path of source; the buffer stays empty (false) when there is none.
    bool Fill(Tree *source, const TXMLIndex &path, bool cut)
    {
        Node *item = source ? source->GetItemAtPath(path) : nullptr;
        std::lock_guard<std::mutex> guard(m_lock);
        if (!item) {
            reset();
            return false;
        }
        m_source = source;
        m_sourceSerial = source->Serial();
        m_itemSerial = item->Serial();
        m_path = path;
        m_cut = cut;
        return true;
    }

    void Clear()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        reset();
    }

    bool IsEmpty() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_source == nullptr;
    }

    Tree *Source() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_source;
    }

    bool Cut() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_cut;
    }

    // The path the item had when it was buffered.
    TXMLIndex Path() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_path;
    }

    // The buffered element in its live tree and its current path; none (and the buffer emptied)
    // when it no longer exists.
    Node *Item(TXMLIndex *currentPath = nullptr)
    {
        Tree *source;
        quint64 itemSerial;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (!m_source || m_source->Serial() != m_sourceSerial)
                return nullptr;
            source = m_source;
            itemSerial = m_itemSerial;
        }
        TXMLIndex path;
        Node *item = source->FindBySerial(itemSerial, &path);
        if (!item) {
            Clear();
            return nullptr;
        }
        if (currentPath)
            *currentPath = path;
        return item;
    }

    // Called by a tree being destroyed or cleared.
    void SourceGone(const Tree *tree)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_source == tree)
            reset();
    }

private:
    void reset()
    {
        m_source = nullptr;
        m_sourceSerial = 0;
        m_itemSerial = 0;
        m_path.clear();
        m_cut = false;
    }

    mutable std::mutex m_lock;
    Tree *m_source = nullptr;
    quint64 m_sourceSerial = 0;
    quint64 m_itemSerial = 0;
    TXMLIndex m_path;
    bool m_cut = false;
};
