#pragma once
// The cursors of work: the wait cursor while the window waits on the main thread, for a scope,
// and the busy arrow while work runs off it.
#include <QCursor>
#include <QGuiApplication>

// The busy arrow (the window still takes clicks and keys) while Set(true), once however often.
class TBusyCursor
{
public:
    TBusyCursor() = default;
    ~TBusyCursor() { Set(false); }
    TBusyCursor(const TBusyCursor &) = delete;
    TBusyCursor &operator=(const TBusyCursor &) = delete;
    void Set(bool busy)
    {
        if (busy == m_on)
            return;
        if (busy)
            QGuiApplication::setOverrideCursor(Qt::BusyCursor);
        else
            QGuiApplication::restoreOverrideCursor();
        m_on = busy;
    }

private:
    bool m_on = false;
};

class TWaitCursor
{
public:
    TWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor &) = delete;
    TWaitCursor &operator=(const TWaitCursor &) = delete;
};
