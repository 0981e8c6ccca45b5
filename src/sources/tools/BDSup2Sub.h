#pragma once
// BDSup2Sub for the disc conversions: converts subtitle pictures; normally the Java archive
// "BDSup2Sub.jar" run by "java". Also the parser of its forced-caption report.
#include "ProcessUTF8.h"

#include <QString>

// Stores the folder; when it holds BDSup2Sub.jar the jar form is used (nothing when unchanged).
void SetBDSup2SubFolder(const QString &folder);
// Stores the Java folder; with the jar form the tool command becomes its "java".
void SetJavaFolder(const QString &folder);
// The settings switch (key JavaVersion) read after the folder.
void SetBDSup2SubUseJar(bool value);
QString BDSup2SubFolder();
QString JavaFolder();
QString BDSup2SubToolCommand();
bool BDSup2SubUseJar();

class TBDSup2Sub : public TProcessUTF8
{
public:
    TBDSup2Sub() = default;

    // Starts the tool command; with the jar form "-jar" and the jar go ahead of the caller's
    // arguments, without it the folder's native "BDSup2Sub" runs. With capture the output is piped (standard error merged) for the caller to
    // read; without it the call returns when BDSup2Sub has ended.
    bool Prepare(bool capture, QString &errorText);
};

// True when BDSup2Sub reported forced captions and the output lists more caption lines than
// that (normal captions besides the forced ones).
bool ParseForcedCaptions(const QString &output, bool markedLines);
