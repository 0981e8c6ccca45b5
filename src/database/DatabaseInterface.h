#pragma once
// What the shell and the other features call on the chapter database page. Every operation does
// nothing until the page is built, so the window and start-up run without it.
#include "shell/MorvaneBase.h"

class QObject;

class IChapterDB : public TMorvane
{
public:
    virtual void ShowDataBasePage() {}
    virtual void ShowHelp(QObject *control) {}
    virtual void UploadChapters() {}
    virtual void EditChapters() {}
    virtual void EditAccount() {}
    virtual void ShowLogs() {}
    virtual void LogOut() {}
};
