#pragma once
// eac3to for the Blu-ray conversion: the process wrapper with its progress and log texts, and
// the parsers of single lines of its stream listing and log. The caller builds the arguments,
// starts the run with Prepare and reads the output itself (ReadToEnd or its own loop).
#include "ProcessUTF8.h"

#include <QString>
#include <QStringList>

// Process-wide settings, written by the settings on the main thread.
void SetEac3toFolder(const QString &folder);
QString Eac3toFolder();
// Minimum and maximum playlist run times (H:MM:SS); an invalid text gives the default
// ("0:15:00" and "4:00:00").
void SetMinPlaylistRuntime(const QString &text);
void SetMaxPlaylistRuntime(const QString &text);
QString MinPlaylistRuntime();
QString MaxPlaylistRuntime();
void SetUsePlaylistRuntimes(bool value);
bool UsePlaylistRuntimes();

// One hour digit, two minute and two second digits below 60.
bool IsValidPlaylistRuntime(const QString &text);
// PID of a track line, taken from (and removed out of) the PID part of eac3to's output.
void ParsePIDLine(const QString &line, QString &pidLog, QString &pid);
// File extension for the codec of a track line; unknown codecs leave it unchanged.
void ExtensionFromCodec(const QString &line, QString &extension);
// "[" + kind + two-digit number + "] ", e.g. "[a03] ".
void FormatTrackLabel(QString &label, const QString &number, const QString &kind);

class Teac3to : public TProcessUTF8
{
public:
    Teac3to() = default;

    QString AnalyzeProgress = QStringLiteral("0");
    QString ProcessProgress = QStringLiteral("0");
    QString Output;
    QString Spinner;
    QString Log;

    // Starts eac3to.exe from the eac3to folder with the arguments in Parameters, standard error
    // merged into the output pipe. false with a message when it cannot be started.
    bool Prepare(QString &errorText);
    // Splits the caller's extra options at every blank (two blanks give an empty argument).
    void AddOptionWords(const QString &text);
    void ParseProgress(const QString &text, bool analyzePhase);
    void RemoveProgressLines(const QString &text);
    void NextSpinnerChar(QString &character);
    bool ParseTrackNumber(const QString &line, QString &number);
    bool ParseVideoInfo(const QString &line, QString &text);
    bool ParseAudioInfo(const QString &line, QString &description, QString &delay);
    bool ParseCore(const QString &line, QString &core);
    bool ParseSubtitleInfo(const QString &line, QString &text);
    // Track numbers (from Log) of subtitle tracks with more normal than forced captions.
    bool ListPartlyForcedTracks(QStringList &list);
};
