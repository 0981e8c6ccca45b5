#pragma once
// What the shell and the other features call on the disc-to-MKV pages: the object both disc
// pages share and the Blu-ray and DVD editors. Every operation does nothing until the pages are
// built, so the window and start-up run without them.
#include "shell/MorvaneBase.h"

#include <QString>

class QObject;

class IDisc2mkv : public TMorvane
{
};

class IDiscEditor : public TMorvane
{
public:
    virtual void SelectTool() {}
    virtual void CreateMkv() {}
    virtual void RunBatch() {}
    virtual void CancelConversion() {}
    virtual void PlayOrEditFile() {}
    virtual void OpenCutting() {}
    virtual void LoadEmptySubtitle() {}
    virtual void LoadSubtitleFile(const QString &file, bool flag) {}
    virtual void TitleProfileAction(int button) {}
    virtual void ShowHelp(QObject *control) {}
    virtual void HotkeyAction(QObject *sender, int key, int shift) {}
    // The source and target path fields, as filled by a drop.
    virtual void SetSourcePath(const QString &path) {}
    virtual void SetTargetPath(const QString &path) {}
    virtual bool ConversionRunning() const { return false; }
};

class IBD2mkvEditor : public IDiscEditor
{
public:
    virtual void StartMultiEditionPrepare() {}
};

class IDVD2mkvEditor : public IDiscEditor
{
public:
    virtual void StartMultiEditionDemux() {}
};
