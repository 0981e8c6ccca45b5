#pragma once
// The chapter-file splitter as the rest of the program sees it: cuts one chapter list into
// parts (every X chapters, at chosen chapter numbers, or into chosen ranges), moves each
// part's times to start at 0, and writes the parts beside the source when asked. The
// command line uses it without any window.
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TMkChapters;
class TSimpleChaps;

enum TSplitMode { smXChaps, smIndividual, smByParts };
enum TSplitFileNaming { sfnCounted, sfnNewName };

// Result codes of a split.
enum TSplitResultCode {
    srcPartsMade = 0,
    srcUnreadableXml = 1,
    srcTooFewChapters = 2, // also: nothing to split with these values
    srcNoEdition = 3,      // no edition, or the edition number lies beyond them
    srcUnwritableValue = 4, // a part would hold a value the writer cannot write (the error names
                            // it); nothing was written
};

// A part that could not be written, with the reason.
struct TSplitWriteFailure
{
    QString FileName;
    QString ErrorText;
};

class ISplitChapters
{
public:
    virtual ~ISplitChapters() = default;

    virtual void SetMode(TSplitMode mode) = 0;
    // Chapters per part; values below 2 become 2.
    virtual void SetXChaps(int x) = 0;
    // 1-based chapter numbers at which a new part begins (individual mode).
    virtual void AddSplitPoint(int chapterNumber) = 0;
    // 1-based first and last chapter of a range; last 0 = up to the last chapter.
    virtual void AddRange(int first, int last) = 0;
    // Base name of the parts instead of the source's; an empty name goes back to the
    // source's. Characters that cannot stand in a file name, ".." and blanks around it are
    // removed.
    virtual void SetNewName(const QString &name) = 0;
    virtual void SetSave(bool save) = 0;
    // Asked before an existing part file is replaced; without it existing files are kept
    // and the part counts as not written.
    virtual void SetReplaceQuestion(std::function<bool(const QString &fileName)> ask) = 0;

    // A chapters XML file, split in one edition (index >= 0) or every edition (index < 0).
    virtual bool SplitXmlFile(const QString &path, int editionIndex) = 0;
    // An OGG or multiAVCHD chapter list.
    virtual bool SplitSimpleChaps(const TSimpleChaps &list) = 0;

    virtual int ResultCode() const = 0;
    virtual QString ErrorText() const = 0;
    // Parts made so far, over every source split with this object.
    virtual int PartCount() const = 0;
    virtual QStringList WrittenFiles() const = 0;
    virtual QList<TSplitWriteFailure> WriteFailures() const = 0;
    // What the parts made so far do not hold as their source does (elements the reading left
    // out, an edition's ordering, times before a part's start held at 0), one sentence each.
    virtual QStringList PartNotes() const = 0;
};

std::unique_ptr<ISplitChapters> CreateSplitChapters();
