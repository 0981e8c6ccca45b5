/*
 * Sets up the shell's open, save and folder dialogs for a purpose and hands them to an installed
 * runner to be shown. ExecuteOpenDialog, ExecuteSaveDialog and ExecuteDirDialog only fill in the
 * shared TFileDialog; the caller must then call Execute on it, before another preparation
 * overwrites the fields. Filters travel as one text of descriptions and patterns split by "|",
 * which ParseDialogFilter takes apart for the toolkit form and for the watch of shown texts. The
 * runner, the dialog pointers and the tab caption are globals that these functions share.
 */
#include "FileDialogs.h"

#include "StatusBar.h"
#include "base/ShownTexts.h"
#include "base/Texts.h"

#include <QDir>
#include <QFileInfo>

bool WarningOverrideFile = true;

namespace {
// Borrowed: replacing it deletes nothing. While it is null, Execute returns the same false as for
// a cancelled dialog.
IFileDialogRunner *g_runner = nullptr;
TShellDialogs g_shellDialogs;

// The extensions in brackets have no "*.", so ToolkitNameFilters does not take them for the
// patterns and gives "Matroska(mkv,mka,mks,mk3d) (*.mkv *.mka *.mks *.mk3d)".
const QString kMatroskaFilter = QStringLiteral("Matroska(mkv,mka,mks,mk3d)|*.mkv;*.mka;*.mks;*.mk3d");
const QString kMatroskaWebMFilter = QStringLiteral(
    "Matroska(mkv,mka,mks,mk3d,webm,webma,webmv)|*.mkv;*.mka;*.mks;*.mk3d;*.webm;*.webma;*.webmv");

QString matroskaSaveFilter()
{
    // The patterns in the first description must stay in the same order as those after the "|".
    // ToolkitNameFilters compares the two as text and keeps the description only when they agree;
    // otherwise it would append the whole list a second time.
    return QStringLiteral("XML + ") + LangComponentText(138)
           + QStringLiteral(" (*.xml *.mkv *.mka *.mks *.mk3d *.webm *.webmv *.webma)")
           + QStringLiteral("|*.xml;*.mkv;*.mka;*.mks;*.mk3d;*.webm;*.webmv;*.webma|XML (*.xml)|*.xml|"
                            "Matroska (*.mkv)|*.mkv|Matroska (*.mka)|*.mka|Matroska (*.mks)|*.mks|"
                            "Matroska (*.mk3d)|*.mk3d|WebM (*.webm *.webmv *.webma)|*.webm;*.webmv;*.webma");
}
} // namespace

TFileDialog::TFileDialog(TFileDialogMode mode, QObject *parent) : QObject(parent), Mode(mode) {}

bool TFileDialog::Execute()
{
    // Files from the last run must not survive a cancelled one. FileName is left alone, since it
    // carries the proposed name into the dialog.
    Files.clear();
    NoteFileDialogTexts(Title, Filter);
    return g_runner && g_runner->Run(*this);
}

void NoteFileDialogTexts(const QString &title, const QString &filter)
{
    NoteShownText(TShownTextPlace::FileDialog, title);
    // The first filter is the one shown and the one in the user's language; those after it
    // name formats ("Subtitle Ripper(srt)"), the same in every language.
    const QList<TFilterEntry> entries = ParseDialogFilter(filter);
    if (!entries.isEmpty())
        NoteShownText(TShownTextPlace::FileDialog, entries.first().Description);
}

void SetFileDialogRunner(IFileDialogRunner *runner) { g_runner = runner; }
IFileDialogRunner *FileDialogRunner() { return g_runner; }
TShellDialogs &ShellDialogs() { return g_shellDialogs; }

QString ExistingFolder(const QString &path)
{
    QString p = path;
    // Each pass cuts the path at its last "/", so it gets shorter and the loop ends. With only
    // "/a" existing, "/a/b/c.mkv" becomes "/a/b" and then "/a", which is returned.
    while (!p.isEmpty()) {
        if (QFileInfo(p).isDir())
            return p;
        const int slash = p.lastIndexOf(QLatin1Char('/'));
        // What is left without a "/" is returned although it is no folder: "x/y" with neither
        // existing gives "x".
        if (slash < 0)
            return p;
        // The "/" goes too, so "/x" becomes an empty path, which ends the loop.
        p.truncate(slash);
    }
    return p;
}

// Each kind sets MultiSelect, Title and Filter, so none of the three is left over from the
// previous use; a new kind must set them too. DefaultExt, FileName and InitialDir are not touched.
// There is no default branch: a value outside the enum leaves the dialog as it was.
void PrepareOpenDialog(TFileDialog &d, TOpenDialogType kind)
{
    switch (kind) {
    case odAllChapters:
        d.MultiSelect = true;
        d.Title = LangDialogText(31);
        // The first entry gathers the patterns of the ones after it, so a new format belongs in
        // both places. It takes IFO files only as "vts_*.IFO": "VTS_01_0.IFO" matches it, while
        // "VIDEO_TS.IFO" needs the DVD entry with "*.IFO".
        d.Filter = LangDialogText(32) + QStringLiteral(
            "|*.txt;*.xml;*.csv;*.tsv;*.chp;vts_*.IFO;*.mka;*.mks;*.mkv;*.mk3d;*.webm;*.webma;*.webmv;"
            "*.mpls;*.qpf;*.chapters;*.dgi;*.m3u;*.m3u8;*.xspf;*.cue;*.chf;*.ini;*.mp4;*.m4a;*.m4v;*.json|"
            "XML|*.xml|Text|*.txt|Sonic(csv)|*.csv|chp|*.chp|MeGUI(qpf)|*.qpf|ChapterGrabber|*.chapters|"
            "Matroska|*.mka|Matroska|*.mks|Matroska|*.mkv|Matroska|*.mk3d|Matroska|*.mka;*.mks;*.mkv;*.mk3d|"
            "Bluray(mpls)|*.mpls|DVD(IFO)|*.IFO|DGIndexNV(dgi)|*.dgi|VLC Bookmarks|*.m3u;*.m3u8;*.xspf|"
            "m3u|*.m3u|m3u8|*.m3u8|xspf|*.xspf|CueSheet|*.cue|BSPlayer + Micro DVD Player|*.ini|"
            "BSPlayer (chf)|*.chf|CCE + Premiere + Scenarist SD (csv)|*.csv|Scenarist BD (tsv)|*.tsv|"
            "GrassValley Edius (csv)|*.csv|WebM|*.webm;*.webma;*.webmv|Apple|*.mp4;*.m4a;*.m4v|JSON|*.json");
        break;
    case odNamesList:
        d.MultiSelect = false;
        d.Title = LangDialogText(40);
        // The closing "|" adds an empty part without a partner, which ParseDialogFilter drops.
        d.Filter = LangComponentText(179) + QStringLiteral("|*.txt;*.xml|");
        break;
    case odWAV:
        d.MultiSelect = false;
        d.Title = LangDialogText(56);
        d.Filter = QStringLiteral("WAV Audio (*.wav)|*.wav");
        break;
    case odMatroska:
        d.MultiSelect = false;
        d.Title = LangDialogText(65);
        d.Filter = kMatroskaFilter;
        break;
    case odMatroskaMulti:
        d.MultiSelect = true;
        d.Title = LangDialogText(219);
        d.Filter = kMatroskaFilter;
        break;
    case odMultiMKV:
        d.MultiSelect = false;
        d.Title = LangDialogText(65);
        d.Filter = QStringLiteral("Matroska(mkv,mka,mk3d)|*.mkv;*.mka;*.mk3d");
        break;
    case odPlayTime:
        d.MultiSelect = false;
        d.Title = LangDialogText(73);
        d.Filter = LangDialogText(32) + QStringLiteral(
            "|*.mkv;*.mka;*.mks;*.mk3d;*.mpls;*.chapters;*.dgi;*.xspf;*.m3u;*.m3u8|"
            "Matroska(mkv,mka,mks,mk3d)|*.mkv;*.mka;*.mks;*.mk3d|mpls(mpls)|*.mpls|"
            "ChapterGrabber(chapters)|*.chapters|DGIndexNV(dgi)|*.dgi|"
            "VLC Bookmarks(xspf,m3u,m3u8)|*.xspf;*.m3u;*.m3u8");
        break;
    case odMkTags:
        d.MultiSelect = true;
        d.Title = LangDialogText(81);
        d.Filter = LangDialogText(32) + QStringLiteral(
            "|*.xml;*.mkv;*.mka;*.mks;*.mk3d;*.webm;*.webma;*.webmv|Matroska Tags(xml)|*.xml|"
            "Matroska(mkv,mka,mks,mk3d)|*.mkv;*.mka;*.mks;*.mk3d|WebM(webm,webma,webmv)|*.webm;*.webma;*.webmv");
        break;
    case odMatroskaDelChaps:
        d.MultiSelect = true;
        d.Title = LangComponentText(352);
        // This and the next three kinds also offer the WebM extensions, unlike odMatroska and
        // odMatroskaMulti.
        d.Filter = kMatroskaWebMFilter;
        break;
    case odMatroskaDelTags:
        d.MultiSelect = true;
        d.Title = LangComponentText(353);
        d.Filter = kMatroskaWebMFilter;
        break;
    case odMatroskaDelStatsTags:
        d.MultiSelect = true;
        d.Title = LangComponentText(830);
        d.Filter = kMatroskaWebMFilter;
        break;
    case odMatroskaAddStatsTags:
        d.MultiSelect = true;
        d.Title = LangComponentText(831);
        d.Filter = kMatroskaWebMFilter;
        break;
    case odIFO:
        d.MultiSelect = false;
        d.Title = LangDialogText(121);
        d.Filter = QStringLiteral("IFO|*.IFO|");
        break;
    case odExternSubs:
        d.MultiSelect = false;
        d.Title = LangDialogText(269);
        d.Filter = LangDialogText(156) + QStringLiteral(
            "|*.srt;*.idx;*.sup;*.ssa;*.ass;*.usf;*.ogx|Subtitle Ripper(srt)|*.srt|VobSub(idx)|*.idx|"
            "Bluray(sup)|*.sup|Substation Alpha(ssa)|*.ssa|Advanced Substation Alpha(ass)|*.ass|"
            "Universal Subtitle Format(usf)|*.usf|OggKate(ogx)|*.ogx");
        break;
    case odDummySub_idx:
        d.MultiSelect = false;
        d.Title = LangComponentText(565) + QStringLiteral(" - ") + QStringLiteral("VobSub-idx");
        d.Filter = QStringLiteral("VobSub(*.idx)|*.idx");
        break;
    case odmpls:
        d.MultiSelect = false;
        d.Title = LangDialogText(183);
        d.Filter = QStringLiteral("mpls(Bluray)|*.mpls|");
        break;
    case odDGI:
        d.MultiSelect = false;
        d.Title = LangDialogText(225);
        d.Filter = QStringLiteral("DGIndexNV (*.dgi)|*.dgi");
        break;
    case odXMLChaps:
        d.MultiSelect = false;
        d.Title = LangDialogText(238);
        d.Filter = QStringLiteral("Matroska XML (*.xml)|*.xml");
        break;
    }
}

void PrepareSaveDialog(TFileDialog &d, TSaveDialogType kind)
{
    // Takes extension, filter and title together, so no case can forget one and show the value of
    // the save before. The overwrite question is not decided here: ExecuteSaveDialog sets it after
    // this function.
    auto set = [&d](const char *ext, const QString &filter, const QString &title) {
        d.DefaultExt = QString::fromLatin1(ext);
        d.Filter = filter;
        d.Title = title;
    };
    switch (kind) {
    case sdMatroskaChaps:
        set(".xml", matroskaSaveFilter(), LangDialogText(84));
        break;
    case sdOGG:
        set(".txt", LangComponentText(13) + QStringLiteral(" (*.txt)|*.txt"), LangDialogText(85));
        break;
    case sdAVCHD:
        set(".txt", LangComponentText(14) + QStringLiteral(" (*.txt)|*.txt"), LangDialogText(86));
        break;
    case sdTimecodes:
        // Given its own row like its neighbours, so it never inherits the previous use.
        set(".txt", QStringLiteral("Timecodes (*.txt)|*.txt"), QStringLiteral("Timecodes"));
        break;
    case sdCueSheet:
        set(".cue", QStringLiteral("CueSheet (*.cue)|*.cue"), QStringLiteral("CueSheet"));
        break;
    case sdCelltimes:
        set(".txt", QStringLiteral("Celltimes (*.txt)|*.txt"), QStringLiteral("Celltimes"));
        break;
    case sdMeGUI:
        set(".qpf", QStringLiteral("MeGUI (*.qpf)|*.qpf"), QStringLiteral("MeGUI"));
        break;
    case sdx264QP:
        set(".txt", QStringLiteral("x264 QP (*.txt)|*.txt"), QStringLiteral("x264 QP"));
        break;
    case sdMkTags:
        set(".xml", matroskaSaveFilter(), LangDialogText(87));
        break;
    case sdScenaristBD:
        set(".tsv", QStringLiteral("Scenarist BD (*.tsv)|*.tsv"), QStringLiteral("Scenarist BD"));
        break;
    case sdScenaristSD:
        set(".csv", QStringLiteral("Scenarist SD (*.csv)|*.csv"), QStringLiteral("Scenarist SD"));
        break;
    case sdCCE_SDDVD_csv:
        set(".csv", QStringLiteral("CCE (*.csv)|*.csv"), QStringLiteral("CCE SDDVD csv"));
        break;
    case sdGrassValeyEdiusV2:
        set(".csv", QStringLiteral("GrassValey Edius V2(*.csv)|*.csv"),
            QStringLiteral("GrassValey Edius V2 csv"));
        break;
    case sdGrassValeyEdiusV3:
        set(".csv", QStringLiteral("GrassValey Edius V3(*.csv)|*.csv"),
            QStringLiteral("GrassValey Edius V3 csv"));
        break;
    }
}

QString DirDialogTitle(TDirDialogType kind)
{
    switch (kind) {
    case ddAlternateFolder: return LangDialogText(55);
    case ddDiskFolder: return LangDialogText(75);
    case ddTags: return LangDialogText(82);
    case ddMKVToolNix: return QStringLiteral("MKVToolNix: ") + LangDialogText(100);
    case ddPgcDemuxMod: return QStringLiteral("PgcDemuxMod: ") + LangDialogText(100);
    case ddBDSup2Sub: return QStringLiteral("BDSup2Sub: ") + LangDialogText(100);
    case ddeac3to: return QStringLiteral("eac3to: ") + LangDialogText(100);
    case ddtsMuxeR: return QStringLiteral("tsMuxeR: ") + LangDialogText(100);
    case ddDGIndexNV: return QStringLiteral("DGIndexNV: ") + LangDialogText(100);
    case ddDVD_Folder: return LangDialogText(119);
    case ddOutFolder: return LangDialogText(122);
    case ddMkTagsProfilesFolder: return LangDialogText(290);
    case ddBD_Folder: return LangDialogText(184);
    case ddDB_Folder: return LangDialogText(295);
    case ddJava: return QStringLiteral("Java: ") + LangDialogText(100);
    }
    return {};
}

void ExecuteOpenDialog(TOpenDialogType kind, const QString &folder)
{
    // The old status message goes first, even when there is no dialog to prepare.
    SetStatusText(StatusColorIdle, QString());
    TFileDialog *d = g_shellDialogs.OpD_mrv;
    if (!d)
        return;
    PrepareOpenDialog(*d, kind);
    if (!folder.isEmpty())
        d->InitialDir = ExistingFolder(folder);
}

namespace {
QString g_saveDialogTab; // main thread only
} // namespace

// Remembers the caption in force, so these objects can nest: with "A" outside and "B" inside,
// titles name B until the inner one ends and then A again. They must end in reverse order of
// creation, as local variables do.
TSaveDialogForTab::TSaveDialogForTab(const QString &caption) : m_previous(g_saveDialogTab)
{
    g_saveDialogTab = caption;
}

TSaveDialogForTab::~TSaveDialogForTab() { g_saveDialogTab = m_previous; }

void ExecuteSaveDialog(TSaveDialogType kind, const QString &folder, const QString &fileName)
{
    SetStatusText(StatusColorIdle, QString());
    TFileDialog *d = g_shellDialogs.SvD_mrv;
    if (!d)
        return;
    PrepareSaveDialog(*d, kind);
    // Must follow PrepareSaveDialog, which assigns the title anew; placed earlier, the tab name
    // would be lost. The same assignment keeps tab names from piling up over several saves.
    if (!g_saveDialogTab.isEmpty())
        d->Title += QStringLiteral(" – ") + OwnText(QStringLiteral("Tab \"%1\"")).arg(g_saveDialogTab);
    // Unlike in the open dialog, an empty folder clears the start folder of the previous use.
    d->InitialDir = ExistingFolder(folder);
    d->FileName = fileName;
    // Chapters and tags go into a Matroska file, which stays: "replace it?" would mislead. The
    // editors ask themselves for the XML files they replace.
    d->OverwritePrompt = WarningOverrideFile && kind != sdMatroskaChaps && kind != sdMkTags;
}

void ExecuteDirDialog(TDirDialogType kind, const QString &folder)
{
    SetStatusText(StatusColorIdle, QString());
    TFileDialog *d = g_shellDialogs.DiD_mrv;
    if (!d)
        return;
    d->Title = DirDialogTitle(kind);
    d->InitialDir = ExistingFolder(folder);
}

QList<TFilterEntry> ParseDialogFilter(const QString &filter)
{
    QList<TFilterEntry> entries;
    const QStringList parts = filter.split(QLatin1Char('|'));
    // Takes the parts in pairs and stops when a partner is lacking: "IFO|*.IFO|" splits into
    // "IFO", "*.IFO" and an empty part, which makes one entry.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        // Two closing bars leave a pair of empty parts, which is no entry; a pair with one side
        // filled is kept.
        if (parts.at(i).isEmpty() && parts.at(i + 1).isEmpty())
            continue;
        TFilterEntry e;
        e.Description = parts.at(i);
        // A doubled or closing ";" gives no empty pattern.
        e.Patterns = parts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        entries.append(e);
    }
    return entries;
}

QStringList ToolkitNameFilters(const QString &filter)
{
    QStringList out;
    for (const TFilterEntry &e : ParseDialogFilter(filter)) {
        const QString patterns = e.Patterns.join(QLatin1Char(' '));
        // Has no space before the bracket, so "GrassValey Edius V2(*.csv)" counts as complete too.
        // "XML|*.xml" lacks the ending "(*.xml)" and becomes "XML (*.xml)".
        const QString suffix = QStringLiteral("(") + patterns + QStringLiteral(")");
        // Descriptions that already end in their patterns are kept as they are.
        if (e.Description.endsWith(suffix))
            out.append(e.Description);
        else
            out.append(e.Description + QStringLiteral(" (") + patterns + QStringLiteral(")"));
    }
    return out;
}

bool FileNameMatchesPatterns(const QStringList &patterns, const QString &fileName)
{
    // Only the last part of a path is compared, so folder names cannot affect the match.
    const QString name = QFileInfo(fileName).fileName();
    // QDir's glob match ignores case.
    for (const QString &p : patterns)
        if (QDir::match(p, name))
            return true;
    // An empty pattern list ends here too: no patterns means no match, not every file.
    return false;
}
