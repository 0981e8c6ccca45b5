#pragma once
// The window's entries into loading (dropped files, command-line paths) and the panels the
// loader opens (frame files, disc files). They need the dialogs and the editors, so they live
// above the load system of sources/. Each does nothing until it is built.
#include <QString>
#include <QStringList>

class ILoadSystem
{
public:
    virtual ~ILoadSystem() = default;
    virtual void LoadDroppedFiles(const QStringList &paths) {}
    virtual void LoadCommandLinePath(const QString &path) {}
};

// The frame-files panel (frame-based lists waiting for their frame rate, disc files).
class IFrm_DFF
{
public:
    virtual ~IFrm_DFF() = default;
};

class IDisc_Files
{
public:
    virtual ~IDisc_Files() = default;
};
