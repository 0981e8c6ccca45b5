#pragma once
// The chapter-file splitter. Made for one run, configured, used for one or more sources
// (parts accumulate in Results), then freed with every part it still holds.
#include "SplitChaptersInterface.h"

#include "base/TextFiles.h"
#include "model/IntegerLists.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

class TChapterAtom;
class TEditionEntry;

// One part: a Matroska part has its file name and its tree, a flat part only its list
// (whose FileName is the part's file).
struct TSplitPart
{
    QString Name;
    std::unique_ptr<TMkChapters> Chapters;
    std::unique_ptr<TSimpleChaps> List;
};

// The base name as it may stand in a part file name: no \ / : * ? < > |, no "..", no blanks
// around it.
QString CleanSplitName(const QString &name);

class TSplitChapters : public ISplitChapters
{
public:
    TSplitChapters();
    ~TSplitChapters() override;

    QString Error;
    std::vector<TSplitPart> Results;
    TSplitMode Mode = smXChaps;
    TSplitFileNaming Naming = sfnCounted;
    IntegerList PartStarts; // 0-based, computed
    IntegerList PartEnds;   // 0-based, computed
    int XChaps = 5;
    IntegerList SplitPoints; // 1-based
    QString Folder;          // without trailing separator; empty when none
    QString BaseName;
    int Code = srcPartsMade;
    QString NewName;
    bool Save = false;
    IntegerList RangeStarts; // 1-based
    IntegerList RangeEnds;   // 1-based, 0 = to the last chapter
    QStringList Written;
    QList<TSplitWriteFailure> Failures;
    // What the parts do not hold as the source does, over every source split.
    QStringList Notes;

    // ISplitChapters
    void SetMode(TSplitMode mode) override { Mode = mode; }
    void SetXChaps(int x) override;
    void AddSplitPoint(int chapterNumber) override { SplitPoints.Add(chapterNumber); }
    void AddRange(int first, int last) override;
    void SetNewName(const QString &name) override;
    void SetSave(bool save) override { Save = save; }
    void SetReplaceQuestion(std::function<bool(const QString &)> ask) override { m_mayReplace = std::move(ask); }
    bool SplitXmlFile(const QString &path, int editionIndex) override;
    bool SplitSimpleChaps(const TSimpleChaps &list) override;
    int ResultCode() const override { return Code; }
    QString ErrorText() const override { return Error; }
    int PartCount() const override { return int(Results.size()); }
    QStringList WrittenFiles() const override { return Written; }
    QList<TSplitWriteFailure> WriteFailures() const override { return Failures; }
    QStringList PartNotes() const override { return Notes; }

    bool SplitMkChapters(const QString &path, const TMkChapters &chapters, int editionIndex);

    // The parts of a list of n chapters into PartStarts/PartEnds; false (code 2) for none.
    bool BuildParts(int chapterCount);
    QString PartFileName(int partNumber, int editionNumber) const;
    bool SplitEdition(const TEditionEntry &edition, int editionNumber);

private:
    // The first value of the chapters the edition's parts take that the writer cannot write
    // (the check of every save), named by its place in the source; empty when none.
    QString unwritableInParts(const TEditionEntry &edition);
    void takeSourcePath(const QString &path);
    // False when the file exists and may not be replaced; else in over what the part may
    // replace: the file asked about, or none (a name another program takes meanwhile stays its).
    bool mayWrite(const QString &fileName, TSaveOver &over);
    void noteWrite(const QString &fileName, bool ok, const QString &errorText);
    // A time before its part's start, which the part holds at 0: said for the first few of a
    // source, the rest counted.
    void noteTime(const QString &place, qint64 time, int part, qint64 offset);
    void noteMoreTimes();
    qint64 timeInPart(const TChapterAtom &source, bool end, int part, qint64 offset);
    // The nested chapters of copy (a clone of source) moved by the part's offset, as their parent.
    void moveNested(TChapterAtom &copy, const TChapterAtom &source, int part, qint64 offset);

    static constexpr int kTimesSaid = 10;
    int m_heldAtZero = 0;

    std::function<bool(const QString &)> m_mayReplace;
};
