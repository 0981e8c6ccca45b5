#pragma once
// PgcDemux (or its variant PgcDemuxMod) for the DVD conversion: demuxes program chains; it
// writes its stream report "LogFile.txt" into the output folder the caller names.
#include "ProcessUTF8.h"

#include <QString>

void SetPgcDemuxFolder(const QString &folder);
QString PgcDemuxFolder();
// Set by the last TPgcDemux made.
bool UsePgcDemuxMod();

class TPgcDemux : public TProcessUTF8
{
public:
    explicit TPgcDemux(bool usePgcDemuxMod);

    QString ProgramPath;

    // Starts PgcDemuxMod.exe or PgcDemux.exe from the folder with the arguments in Parameters,
    // standard error merged into the output pipe.
    bool Prepare(QString &errorText);
};
