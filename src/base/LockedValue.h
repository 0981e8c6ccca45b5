#pragma once
// A setting that the window's thread sets while workers read it: every access takes the
// value's own lock, and a reader gets a copy.
#include <mutex>
#include <utility>

template <class T>
class TLockedValue
{
public:
    explicit TLockedValue(T initial = T()) : m_value(std::move(initial)) {}
    T Get() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_value;
    }
    void Set(T value)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_value = std::move(value);
    }

private:
    mutable std::mutex m_mutex;
    T m_value;
};
