#pragma once
// The queue of frame-based chapter lists waiting for the frame rate of their source. It owns
// its lists: a list removed from it, or left in it when it is emptied or destroyed, is freed.
#include "model/SimpleChapters.h"

#include <QString>

#include <memory>
#include <vector>

class TSourceFPS
{
public:
    TSourceFPS() = default;
    TSourceFPS(const TSourceFPS &) = delete;
    TSourceFPS &operator=(const TSourceFPS &) = delete;

    int Count() const { return int(m_items.size()); }
    // nullptr for index < 0 or index >= Count().
    TSimpleChaps *GetItem(int index) const;
    // Takes ownership; answers the position.
    int Add(std::unique_ptr<TSimpleChaps> list);
    // Frees the list at index; false outside the queue.
    bool Delete(int index);
    // Hands the list at index to the caller and removes it; nullptr outside the queue.
    std::unique_ptr<TSimpleChaps> Extract(int index);
    void Clear() { m_items.clear(); }

    // State of the frame-files panel.
    long double FPSValue = 0;
    QString FPSText;
    bool Append = false;
    bool DirectLoad = false;
    bool DelAfterLoad = false;
    bool AutoExit = false;

private:
    std::vector<std::unique_ptr<TSimpleChaps>> m_items;
};

// The one queue of the program (made at start-up).
extern TSourceFPS *SourceFPS;
