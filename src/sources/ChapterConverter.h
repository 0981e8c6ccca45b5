#pragma once
// The converter's model: a loaded flat chapter list (Source) becomes the chapter or marker file
// of another program (Target). Times are carried from the source's frame rate to the target's
// so that a chapter keeps its frame when the video is sped up or slowed down.
#include "base/TextFiles.h"
#include "model/SimpleChapters.h"
#include "model/TimesEx.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>

// Where a cue sheet gets PREGAP lines. Stored in settings by name.
enum TPreGapOption { pgoNone, pgoFirst, pgoAll };

QString PreGapOptionName(TPreGapOption value);
// def (and ok false, when given) for an unknown name.
TPreGapOption PreGapOptionFromName(const QString &name, TPreGapOption def = pgoNone, bool *ok = nullptr);

// True for the eleven formats the converter writes.
bool IsConverterOutFormat(TChapterFormat format);
// "OGG_OGM.txt", "CueSheet.cue", ... for those formats; empty for any other.
QString ConverterDefaultFileName(TChapterFormat format);
// A field text for a line-based chapter file: CR LF, CR and LF each become one blank, so a
// name cannot start a new line. Every text writer of chapters uses this rule.
QString OneLine(const QString &text);
// "ddd mmm dd hh:nn:ss yyyy" with English day and month names whatever the locale.
QString EdiusDateText(const QDateTime &time);

class TChapterConverter
{
public:
    TChapterConverter();
    virtual ~TChapterConverter();
    TChapterConverter(const TChapterConverter &) = delete;
    TChapterConverter &operator=(const TChapterConverter &) = delete;

    // Rebuilds Target from Source (keepTarget false), or recomputes only the times of the
    // existing Target entries, keeping their names as they stand (keepTarget true).
    void ConvertChapterTimes(bool keepTarget);
    // Writes Target in OutFormat to path, or under the default name when path is empty.
    // error is empty on success; the previous file stays untouched when writing fails.
    // over: what the default name may replace (as a question about it saw it).
    bool SaveConvertedChapters(QString &error, const QString &path = QString(), const TSaveOver &over = {});

    // The name appended to the source's full file name: "." + default name with the edition
    // or DVD title mark ("OGG_OGM(2).txt"); empty for a format the converter does not write.
    QString DefaultFileNameSuffix() const;
    // The file a save without path writes first.
    QString DefaultTargetPath() const;
    // The lines of Target in OutFormat, as SaveConvertedChapters writes them (one LF each).
    QStringList BuildLines() const;

    // Each appends its lines (without line ends) to lines.
    void WriteOgg(QStringList &lines) const;
    void WriteCueSheet(QStringList &lines) const;
    void WriteCceSdDvd(QStringList &lines) const;
    void WriteEdius(QStringList &lines) const;
    void WriteScenaristBD(QStringList &lines) const;
    void WriteScenaristSD(QStringList &lines) const;
    void WriteTimeLines(QStringList &lines) const;

    // Frame-rate texts as they come from settings or the editor: a text that is no usable rate
    // (unreadable, zero, zero denominator) falls back to "24000/1001". Sets the rate and its text.
    void SetSourceFpsText(const QString &text);
    void SetTargetFpsText(const QString &text);

    bool DirectSave = false;
    TChapterFormat OutFormat = cfCueSheet_cue;
    double TargetFps = DefaultFPS;
    QString TargetFpsText = QStringLiteral("24000/1001");
    double SourceFps = DefaultFPS;
    QString SourceFpsText = QStringLiteral("24000/1001");
    bool IgnoreFirstChap = false;
    bool UseStartTimes = true;
    QString CueAudioFile;
    QString CueTitle;
    QString CuePerformer;
    QString CueGenre;
    QString CueDate;
    TPreGapOption CuePreGap = pgoNone;
    qint32 CuePreGapTime = 2; // seconds
    // Borrowed: the list belongs to whoever loaded it (the page keeps its file or its editions).
    TSimpleChaps *Source = nullptr;
    std::unique_ptr<TSimpleChaps> Target;
    QString OutFolder; // ends with "/"
    bool OutFolderAlwaysUse = false;
    QString LastDir;
    // The file the last successful SaveConvertedChapters wrote.
    QString WrittenFile;

    // Clock of the EDIUS date line; tests pin it.
    QDateTime (*Now)() = [] { return QDateTime::currentDateTime(); };
};
