#pragma once
// The disc-file lists of the side window: the playlists and DVD title sets of the last disc
// scan, the filters that hide uninteresting entries, and the loads that turn entries into flat
// chapter lists for the active editor. No widgets: the panel shows the rows made here.
#include "base/SharedEnums.h"
#include "model/OwningList.h"
#include "sources/IfoParser.h"
#include "sources/MplsParser.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TSimpleChaps;

enum TAutoLoadOption { aloNo, aloFiltered, aloAll };

// "aloNo", "aloFiltered", "aloAll"; any other text reads as aloFiltered.
QString AutoLoadOptionName(TAutoLoadOption option);
TAutoLoadOption AutoLoadOptionFromName(const QString &name);
// The next option of the button's cycle aloNo -> aloFiltered -> aloAll -> aloNo.
TAutoLoadOption NextAutoLoadOption(TAutoLoadOption option);
// Switch glyph of an option: aloNo 7, aloFiltered 6, aloAll 5.
int AutoLoadGlyph(TAutoLoadOption option);
// Components text of the automatic-load button for a page and option.
int AutoLoadCaptionId(TDiscType page, TAutoLoadOption option);

// One row of the Blu-ray list.
struct TDisk_FileData
{
    QString Name;
    QString DurationText;
    QString ChaptersText;
    qint32 Index = 0; // position in Playlists
};

class TTitleData
{
public:
    QString Caption;
    QString DurationText;
    QString ChaptersText;
    qint32 PgcIndex = 0;
};

class TIFOData
{
public:
    TOwningList<TTitleData> Titles;
    QString Caption;              // the IFO file name
    TIFOvtsParser *Parser = nullptr; // not owned

    TTitleData *GetTitle(int i) const { return Titles.At(i); }
    TTitleData *AddTitle() { return Titles.Append(std::make_unique<TTitleData>()); }
};

class TDVDVSTData : public TOwningList<TIFOData>
{
public:
    TIFOData *GetIFO(int i) const { return At(i); }
    TIFOData *AddIFO() { return Append(std::make_unique<TIFOData>()); }
};

struct TDiscCounts
{
    int Total = 0;
    int Shown = 0;
    int Hidden = 0;
};

// One DVD title to load: its title set and chain, and the caption it is loaded under.
struct TDvdEntry
{
    TIFOvtsParser *Parser = nullptr;
    TPGCTable *Pgc = nullptr;
    QString Caption;
};

// Where loaded lists go and what the active editor allows.
struct TDiscLoadTarget
{
    TMorvanes Editor = mvNone;
    // The converter holds one list unless it saves each at once.
    bool ConverterDirectSave = false;
    // Hands the list to the editor; the converter takes it (list then null).
    std::function<void(std::unique_ptr<TSimpleChaps> &list, bool append)> HandOver;

    bool OneAtATime() const { return Editor == mvConverter && !ConverterDirectSave; }
};

struct TDiscLoadResult
{
    int Loaded = 0;        // entries handed over
    int Attempted = 0;     // entries read (failed ones too)
    QString Collected;     // failures and warnings, for the error dialog
    QString FirstError;    // the first failed read's own text
    bool AnyFailed = false;
};

class TDisc_Files
{
public:
    TDisc_Files() = default;
    TDisc_Files(const TDisc_Files &) = delete;
    TDisc_Files &operator=(const TDisc_Files &) = delete;

    bool Updating = false;
    std::vector<std::unique_ptr<TmplsParser>> Playlists;
    std::vector<std::unique_ptr<TIFOvtsParser>> IFOs;
    TDVDVSTData DVDTree;
    bool HideIFO = true;
    bool HideLessMin = true;
    qint32 LessMin = 10;
    bool HideLessChaps = true;
    qint32 LessChaps = 4;
    bool HideMoreChaps = true;
    qint32 MoreChaps = 200;
    bool RemoveLastChap = true;
    qint32 LastChapSeconds = 4;
    bool IgnoreFirstM2ts = false;
    qint32 IgnoreFirstSeconds = 2;
    bool IgnoreLastM2ts = false;
    qint32 IgnoreLastSeconds = 2;
    TAutoLoadOption AutoLoad = aloFiltered;
    bool DelFiles = false;
    bool AutoExit = false;
    bool Append = false;

    // The Blu-ray list as last built, with its counts; and the DVD counts.
    QList<TDisk_FileData> BlurayRows;
    TDiscCounts BlurayCounts;
    TDiscCounts DVDCounts;

    // Parses the files anew (failures are left out silently).
    void ScanBluray(const QStringList &files);
    void ScanDVD(const QStringList &files);
    // Rebuilds the playlists' chapters without the short first or last clip the switches name.
    void ApplyM2tsIgnore();
    // The shown playlists with their texts and counts; sets each LastChapterNearEnd.
    void BuildBlurayList();
    // The shown titles per title set with counts; sets each chain's LastChapterNearEnd.
    void BuildDVDTreeData();

    // Whether an entry passes the three filters.
    bool IsShown(qint64 durationNs, int chapters) const;
    // Whether the last chapter (starting at lastStartNs) lies too near the end to keep.
    bool LastChapterTooNear(qint64 durationNs, int chapters, qint64 lastStartNs) const;

    // Entries of the three loads. Playlists are positions in Playlists.
    QList<int> VisiblePlaylists() const;
    QList<int> AllPlaylists() const;
    QList<TDvdEntry> VisibleTitles() const;
    QList<TDvdEntry> AllTitles() const;
    // The shown titles of one title-set node, or one title.
    QList<TDvdEntry> TitlesOfNode(int ifo, int title) const;

    // Loads the entries in order (one only when the target takes one at a time); with DelFiles
    // the loaded ones leave the lists. The lists are rebuilt afterwards.
    TDiscLoadResult LoadPlaylists(const QList<int> &indexes, const TDiscLoadTarget &target);
    TDiscLoadResult LoadTitles(const QList<TDvdEntry> &entries, const TDiscLoadTarget &target);
};

// The one disc-file list object while it exists.
extern TDisc_Files *DiscFiles;
