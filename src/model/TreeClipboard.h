#pragma once
// The copy buffer of a chapter or tags tree. It never keeps a raw element pointer: it holds the
// source tree, the tree's life token, the element's serial number and the path, and finds the
// element again in the live tree. A tree that was destroyed or cleared has let its token go, so
// the buffer answers a source only while it is alive. Each editor owns its buffer.
#include "TreeNodes.h"

#include <memory>
#include <mutex>

// What a tree hands its copy buffers: the token lives as long as the tree's current content;
// destroying or clearing the tree (Renew) lets every buffer that watched it see it gone.
class TTreeLife
{
public:
    std::weak_ptr<const void> Watch() const { return m_token; }
    void Renew() { m_token = std::make_shared<char>(); }

private:
    std::shared_ptr<const void> m_token = std::make_shared<char>();
};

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
        m_life = source->Life().Watch();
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
        return !alive();
    }

    Tree *Source() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return alive() ? m_source : nullptr;
    }

    bool Cut() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return alive() && m_cut;
    }

    // The path the item had when it was buffered.
    TXMLIndex Path() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return alive() ? m_path : TXMLIndex();
    }

    // The buffered element in its live tree and its current path; none (and the buffer emptied)
    // when it no longer exists.
    Node *Item(TXMLIndex *currentPath = nullptr)
    {
        Tree *source;
        quint64 itemSerial;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (!alive())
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

private:
    bool alive() const { return m_source && !m_life.expired(); }
    void reset()
    {
        m_source = nullptr;
        m_life.reset();
        m_itemSerial = 0;
        m_path.clear();
        m_cut = false;
    }

    mutable std::mutex m_lock;
    Tree *m_source = nullptr;
    std::weak_ptr<const void> m_life;
    quint64 m_itemSerial = 0;
    TXMLIndex m_path;
    bool m_cut = false;
};
