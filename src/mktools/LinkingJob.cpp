/*
 * Links a list of Matroska files, either by writing previous and next segment UIDs into each of
 * them or through a separate main play file whose chapters point at their segments. For the second
 * way, MakeMainPlayFile creates MainFile, CreateSimpleMediumLinking fills its chapters and tags in
 * memory, and SaveMainFile writes these to XML files beside it and then into the file itself. The
 * steps share Files, MainFile and the record of which existing files may be replaced. A step that
 * fails returns false and leaves its message in ErrorText.
 */
#include "LinkingJob.h"
#include "base/Texts.h"

#include "model/MatroskaChapters.h"
#include "model/MatroskaChaptersXml.h"
#include "model/MatroskaTags.h"
#include "model/MatroskaTagsXml.h"
#include "model/TimesEx.h"

#include <QDir>
#include <QFileInfo>

#include <exception>

// The names must stay the ones LinkingTaskFromName compares with, or a task written by name would
// read back as mltHard.
QString LinkingTaskName(TMKLinkingTask value)
{
    switch (value) {
    case mltMediumSimple: return QStringLiteral("mltMediumSimple");
    case mltMediumMenu: return QStringLiteral("mltMediumMenu");
    case mltHard: break;
    }
    return QStringLiteral("mltHard");
}

// The comparison is case-sensitive, and any other text, the empty one included, becomes mltHard
// without an error.
TMKLinkingTask LinkingTaskFromName(const QString &name)
{
    if (name == QLatin1String("mltMediumSimple"))
        return mltMediumSimple;
    if (name == QLatin1String("mltMediumMenu"))
        return mltMediumMenu;
    return mltHard;
}

// ---------------------------------------------------------------------------------------------

TMKFileData::TMKFileData() = default;
// Defined here, after the chapter and tag headers, because deleting what Chapters and Tags own
// needs the complete classes.
TMKFileData::~TMKFileData() = default;

QString TMKFileData::BaseName() const
{
    // Only the last dot counts: "a.b.mkv" gives "a.b". A name without a dot (-1) or with its only
    // dot in front (0), such as ".mkv", is returned whole rather than emptied.
    const int dot = Name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? Name.left(dot) : Name;
}

// The entry is owned by Files of this edition but only points at the file, so the file must
// outlive it.
TMenuFile *TMenuEdition::AddFile(TMKFileData *file)
{
    auto entry = std::make_unique<TMenuFile>();
    entry->File = file;
    return Files.Append(std::move(entry));
}

TMatroskaLinking::TMatroskaLinking(TMKLinkingTask task) : Task(task) {}

// Cleared by hand so that the entries go before the files they point at, whatever the order in
// which the members are declared.
TMatroskaLinking::~TMatroskaLinking()
{
    // Entries point into Files.
    MenuEditions.Clear();
}

// ---------------------------------------------------------------------------------------------
// Hard linking

bool TMatroskaLinking::HardLinking(bool remove)
{
    // Gathers the texts of all files that fail, since one failure does not stop the loop; still
    // empty at the end means success.
    ErrorText.clear();
    const THardLinkingOption option = LinkingSettings().HardLinkingOption;
    // An empty list counts as done and has to leave here, before First() and Last() are
    // dereferenced.
    const int n = Files.Count();
    if (n == 0)
        return true;
    // The segment UIDs are those read: a file replaced since would be linked by an old one.
    if (!FilesAsRead())
        return false;
    const QString first = Files.First()->SegmentUID;
    const QString last = Files.Last()->SegmentUID;
    const QString s = QStringLiteral("-s"), d = QStringLiteral("-d");
    // In mkvpropedit's syntax "-s name=value" sets a property and "-d name" deletes it. Each
    // branch below deals with both properties, so a link from an earlier run with another option
    // does not survive.
    const QString prev = QStringLiteral("prev-uid"), next = QStringLiteral("next-uid");
    auto set = [](const QString &name, const QString &uid) { return name + QLatin1Char('=') + uid; };

    QStringList written;
    for (int i = 0; i < n; ++i) {
        const TMKFileData *file = Files.At(i);
        QStringList args;
        if (remove) {
            args << d << prev << d << next;
        } else {
            // With files A, B, C and hloFull, A gets next=B, B gets prev=A and next=C, and C gets
            // prev=B. hloNext and hloPrev write one direction only and delete the other. The index
            // checks keep i - 1 and i + 1 inside the list.
            switch (option) {
            case hloFull:
            case hloNext:
            case hloPrev:
                if ((option == hloFull || option == hloPrev) && i > 0)
                    args << s << set(prev, Files.At(i - 1)->SegmentUID);
                else
                    args << d << prev;
                if ((option == hloFull || option == hloNext) && i < n - 1)
                    args << s << set(next, Files.At(i + 1)->SegmentUID);
                else
                    args << d << next;
                break;
            // Everything points back at the first file: for A, B, C, both B and C get prev=A and
            // no next, while A loses both links.
            case hloSeriesIntro:
                if (i == 0)
                    args << d << prev << d << next;
                else if (i < n - 1)
                    args << s << set(prev, first) << d << next;
                else
                    args << d << next << s << set(prev, first);
                break;
            // The mirror case: A and B get next=C and no prev, while C, the last, loses both
            // links.
            case hloSeriesCredits:
                if (i < n - 1)
                    args << d << prev << s << set(next, last);
                else
                    args << d << next << d << prev;
                break;
            // Files between the ends get both links: for A, B, C, B gets prev=A and next=C, and
            // the two ends get none.
            case hloSeriesIntroCredits:
                if (i == 0)
                    args << d << prev << d << next;
                else if (i < n - 1)
                    args << s << set(prev, first) << s << set(next, last);
                else
                    args << d << next << d << prev;
                break;
            }
        }
        // Stopped: the files after the one whose write was ended are left as they are, and are
        // named so.
        if (CancelToken && CancelToken->load()) {
            // Starts at i because file i has not been written yet. The added text also makes a
            // stopped run return false, even when no write failed.
            for (int j = i; j < n; ++j)
                ErrorText += Files.At(j)->Path + QLatin1Char('\n')
                             + OwnText(QStringLiteral("Stopped before this file was written; it is as it was.")) + QStringLiteral("\n\n");
            break;
        }
        if (OnWrite)
            OnWrite(file->Path);
        // A new runner for each file, so the error text added below belongs to this file alone.
        TMTX mtx;
        mtx.CancelToken = CancelToken;
        mtx.ConfirmUnguarded = ConfirmUnguarded;
        if (!mtx.EditSegmentInfo(file->Path, args))
            ErrorText += file->Path + QLatin1Char('\n') + mtx.ErrorText + QStringLiteral("\n\n");
        else
            written << file->Path;
        // Its own write (or what a failed one put back) touched the neighbours' UIDs only: the
        // file still holds what was read of it.
        Files.At(i)->Identity = FileIdentityOf(file->Path);
    }
    // Whatever ended the run, the files it wrote are changed: named before the others.
    if (!ErrorText.isEmpty() && !written.isEmpty())
        ErrorText = OwnText(QStringLiteral("The segment information was written into these files:")) + QLatin1Char('\n')
                    + written.join(QLatin1Char('\n')) + QStringLiteral("\n\n") + ErrorText;
    return ErrorText.isEmpty();
}

// ---------------------------------------------------------------------------------------------
// Main play file

QString TMatroskaLinking::MainFileNameFor(int index) const
{
    const TMKFileData *file = Files.At(index);
    if (!file)
        return {};
    const TLinkingSettings s = LinkingSettings();
    const QString base = file->BaseName();
    const QString &n = s.MainMkFile_Name;
    const QString &mask = s.MainMkFile_NameMask;
    switch (s.MainMkFile_NameOption) {
    // A fixed name ignores the source file; an appended one follows it: base "Show01" with "_Main"
    // gives "Show01_Main".
    case mnoFix:
        return n;
    case mnoAppend:
        return base + n;
    case mnoSeries:
        break;
    }
    // The mask is laid over the start of the base name, character by character. A longer mask
    // could not match and would read past the end of the base, so the plain name is used.
    if (mask.isEmpty() || mask.size() > base.size())
        return n;
    QString prefix;
    for (int i = 0; i < mask.size(); ++i) {
        const QChar m = mask.at(i), c = base.at(i);
        if (m == QLatin1Char('?')) {
            prefix += c;
        } else if (m == QLatin1Char(':')) {
            // One mismatch discards the prefix built so far and gives the plain name, never a
            // partial one.
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return n;
            prefix += QLatin1Char('0');
        } else {
            if (m != c)
                return n;
            prefix += c;
        }
    }
    return prefix + n;
}

// SaveMainFile relies on this order: chapters at 0 and, if wanted, tags at 1. Folder is joined
// without a separator, so it must already end with one.
QStringList TMatroskaLinking::SaveFiles(const QString &mainName, bool tags) const
{
    QStringList files{Folder + mainName + QStringLiteral("_chapters.xml")};
    if (tags)
        files << Folder + mainName + QStringLiteral("_tags.xml");
    if (Task == mltMediumMenu)
        files << Folder + mainName + QStringLiteral(".mmmcfg");
    return files;
}

bool TMatroskaLinking::IsOwnFile(const QString &path) const
{
    // A file counts as own if its replacement was agreed to in this job, or if it is in
    // WrittenFiles, which may be absent.
    return m_replaceAllowed.IsOwn(path) || (WrittenFiles && WrittenFiles->IsOwn(path));
}

// Asks once for all files that exist and are not own; if there are none, it returns true without a
// question. A no sets ErrorText and ReplaceDeclined, and the callers then stop before writing.
bool TMatroskaLinking::ConfirmReplaceOf(const QStringList &files)
{
    QStringList others;
    // Taken before the question: another program's save while it shows is not replaced.
    for (const QString &file : files) {
        // The absolute path is the key, so AskedAs finds the entry however the path was spelled.
        // Missing and own files are recorded as well, because the writers look those up too.
        const QString path = QFileInfo(file).absoluteFilePath();
        m_askedAs.insert(path, TSaveOver::AsNow(path));
        if (QFileInfo::exists(path) && !IsOwnFile(path))
            others << file;
    }
    if (others.isEmpty())
        return true;
    // With no ConfirmReplace set, the answer counts as no.
    if (ConfirmReplace && ConfirmReplace(others)) {
        // A file that changed while the question was showing no longer has the identity recorded
        // above, so it is not noted as allowed.
        for (const QString &file : others)
            if (FileIdentityOf(file) == AskedAs(file).Read)
                m_replaceAllowed.Note(file);
        return true;
    }
    ErrorText = LangDialogText(297) + QLatin1Char('\n') + others.join(QLatin1Char('\n')) + QStringLiteral("\n\n")
                + (others.size() == 1 ? OwnText(QStringLiteral("The file is unchanged."))
                                      : OwnText(QStringLiteral("The files are unchanged.")));
    // Lets a caller tell a declined question from a real failure, as both return false.
    ReplaceDeclined = true;
    return false;
}

TSaveOver TMatroskaLinking::AskedAs(const QString &path) const
{
    // A path never asked about, or already dropped by NoteWritten, gives a default-constructed
    // value.
    return m_askedAs.value(QFileInfo(path).absoluteFilePath());
}

// Call after each successful write: the recorded state and the permission describe the file that
// was just replaced. Ownership passes to WrittenFiles; without that, the file is no longer own and
// the next save asks again.
void TMatroskaLinking::NoteWritten(const QString &file)
{
    m_askedAs.remove(QFileInfo(file).absoluteFilePath());
    m_replaceAllowed.Forget(file);
    if (WrittenFiles)
        WrittenFiles->Note(file);
}

bool TMatroskaLinking::CreateMainPlayFile(int index)
{
    ErrorText.clear();
    ReplaceDeclined = false;
    // No save follows from here, so the question covers the play file only.
    return MakeMainPlayFile(index, false);
}

// The callers clear ErrorText and ReplaceDeclined first. MainFile is exchanged only at the very
// end, so a failure on the way leaves the previous one in place.
bool TMatroskaLinking::MakeMainPlayFile(int index, bool saveFiles)
{
    const TMKFileData *source = Files.At(index);
    if (!source) {
        ErrorText = OwnText(QStringLiteral("There is no file at position %1 to make the main play file from.")).arg(index + 1);
        return false;
    }
    if (!FilesAsRead())
        return false;
    try {
        const QString name = MainFileNameFor(index);
        // The name comes from settings and file names: it must stay a name inside Folder.
        if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".")
            || name == QLatin1String("..")) {
            ErrorText = OwnText(QStringLiteral("\"%1\" cannot be used as the name of the main play file.")).arg(name);
            return false;
        }
        // The container suffix is taken from the source: "ep1.mkv" and the name "Main" give
        // "Main.mkv" in Folder.
        const QString path = Folder + name + QLatin1Char('.') + QFileInfo(source->Path).suffix();
        // mkvmerge would overwrite one of the files to be linked.
        const QString target = QFileInfo(path).absoluteFilePath();
        // Compared with every file of the list, not just the source, and as absolute paths so that
        // relative spellings match too.
        for (const TMKFileData *f : Files) {
            if (QFileInfo(f->Path).absoluteFilePath() == target) {
                ErrorText = OwnText(QStringLiteral("The main play file would replace the linked file \"%1\"; "
                                           "choose another main file name.")).arg(f->Path);
                return false;
            }
        }
        // Someone else's file (a file of that name the user keeps) is replaced only when asked;
        // a linking that goes on to save asks about the save's files in the same question.
        QStringList replaced{path};
        // Has to cover what SaveMainFile will write, or a second question would come up later. The
        // editions option is the one that creates title tags; for a menu the tags file is included
        // in any case.
        if (saveFiles)
            replaced << SaveFiles(name, Task == mltMediumMenu || LinkingSettings().SimpleChapOption == scoEditions);
        if (!ConfirmReplaceOf(replaced))
            return false;
        // Written aside and put in place only when whole: a failed run leaves the file of that
        // name as it was, and the message says so.
        const QString uid = RandomHexText(32);
        TMTX mtx;
        mtx.CancelToken = CancelToken;
        // What the question saw is what the new file may replace.
        mtx.WriteOver = AskedAs(path);
        if (!mtx.SplitMainVideo(source->Path, path, uid)) {
            ErrorText = mtx.ErrorText;
            // The runner's own message goes first; this text only fills in when there is none.
            if (ErrorText.isEmpty() && !MKVmergeFound())
                ErrorText = OwnText(QStringLiteral("mkvmerge was not found."));
            return false;
        }
        NoteWritten(path);
        auto main = std::make_unique<TMKFileData>();
        main->Name = name;
        main->Path = path;
        // The same UID that was handed to SplitMainVideo, so it is known without reading the new
        // file. Its 32 hex digits are the 128 bits of a segment UID.
        main->SegmentUID = uid;
        MainFile = std::move(main);
        return true;
    } catch (const std::exception &e) {
        ErrorText = QString::fromUtf8(e.what());
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Simple medium linking

void TMatroskaLinking::AddTitleTag(TEditionEntry *edition, const QString &title, const QString &language)
{
    // Needs MainFile and a first tag set, made with AppendTags; without the set no title is added
    // and no error is reported.
    TTagsClass *set = MainFile->Tags ? MainFile->Tags->GetTags(0) : nullptr;
    if (!set)
        return;
    TTagClass *tag = set->AppendTag();
    TTargetsClass *targets = tag->GetTargets();
    // Level 50 is Matroska's level for a whole movie or episode. The edition UID below ties the
    // title to that one edition, so each edition can have its own.
    targets->TargetTypeValue = QStringLiteral("50");
    targets->TargetType = QStringLiteral("MOVIE");
    targets->AppendTarget(utEdition, edition->EditionUID);
    TSimpleTagClass *simple = tag->AppendSimpleTag();
    simple->Name = QStringLiteral("TITLE");
    simple->Value = title;
    simple->TagLanguageIETF = language;
    simple->DefaultLanguage = true;
    simple->IsString = true;
}

namespace {

const QString kZeroTime = QStringLiteral("00:00:00.000000000");

void SetFirstDisplay(TChapterAtom *atom, const QString &text)
{
    if (TChapterDisplay *d = atom->GetDisplay(0))
        d->ChapterString = text;
    // Set even when the atom has no display to change.
    atom->Name = text;
}

} // namespace

// Builds the chapters and tags in memory only; SaveMainFile writes them. An existing MainFile is
// kept, otherwise one is made from the first file. Chapters and Tags are started afresh each time,
// so a repeated call does not pile up entries.
bool TMatroskaLinking::CreateSimpleMediumLinking()
{
    ErrorText.clear();
    ReplaceDeclined = false;
    // The chapters point at the segment UIDs and times read.
    if (!FilesAsRead() || (!MainFile && !MakeMainPlayFile(0, true)))
        return false;
    try {
        const TLinkingSettings s = LinkingSettings();
        const QString &lng = s.LngIETF_Chaps_Tags;
        MainFile->Chapters = std::make_unique<TMkChapters>();
        MainFile->Tags.reset();
        TMkChapters &chapters = *MainFile->Chapters;
        TEditionEntry *main = chapters.AddEdition(0, 0, true, false, false, ChapterOptions);

        // Both options make one chapter per file in a single edition and add no tags; scoNone
        // merely hides the chapters.
        if (s.SimpleChapOption == scoNone || s.SimpleChapOption == scoSimple) {
            for (const TMKFileData *file : Files) {
                TChapterAtom *atom = main->AppendAtom(ChapterOptions);
                atom->FlagHidden = s.SimpleChapOption == scoNone;
                atom->AddDisplay(0, file->Name, lng, ntNone, false, 0);
                // The segment UID sends the player to the linked file; without it the times would
                // refer to the main play file itself.
                atom->SegmentUID = file->SegmentUID;
                // Without known video times the chapter runs from zero to the file's full
                // duration.
                atom->SetStartText(file->VideoTimesKnown ? file->VideoStart : kZeroTime);
                atom->SetEndText(file->VideoTimesKnown ? file->VideoEnd : file->DurationText);
            }
            chapters.UpdateNumbering();
            return true;
        }

        const bool editions = s.SimpleChapOption == scoEditions;
        if (editions) {
            MainFile->Tags = std::make_unique<TMkTags>();
            // AddTitleTag writes into the first tag set, so this has to come before it.
            MainFile->Tags->AppendTags();
            AddTitleTag(main, MainFile->Name, lng);
        }
        for (int i = 0; i < Files.Count(); ++i) {
            TMKFileData *file = Files.At(i);
            // Must run before the next line, which dereferences the file's Chapters.
            CompleteChapters(*file, true, s);
            const TEditionEntry *source = file->Chapters->GetEdition(0);
            TEditionEntry *own = nullptr;
            if (editions) {
                // The combined edition was added with 0, so the first file's own edition takes 1,
                // the second 2.
                own = chapters.AddEdition(i + 1, 0, true, false, false, ChapterOptions);
                AddTitleTag(own, file->Name, lng);
            }
            // A file without a first edition adds no chapters, but its own edition and title tag
            // remain.
            for (int j = 0; source && j < source->Atoms.Count(); ++j) {
                // Works on a copy, so setting the segment UID and the name leaves the file's own
                // chapters alone.
                std::unique_ptr<TChapterAtom> copy = CloneChapterAtom(source->GetAtom(j), ChapterOptions);
                copy->SegmentUID = file->SegmentUID;
                // A chapter without a title is named by its place in the file: the third, j = 2,
                // becomes "3".
                if (copy->Displays.IsEmpty())
                    copy->AddDisplay(0, QString::number(j + 1), lng, ntNone, false, 0);
                // Taken before the nesting below, so the file's own edition keeps flat chapters
                // with their own titles.
                if (own)
                    own->Atoms.Append(CloneChapterAtom(copy.get(), ChapterOptions));
                if (s.ChapStructureOption == csoNestedLAV) {
                    // The chapter becomes its own child, cloned before the parent is changed, so
                    // the child keeps its title and hidden flag. The parent then takes the file's
                    // name and is hidden except for j = 0: three chapters of one file show a
                    // single parent entry.
                    copy->Atoms.Append(CloneChapterAtom(copy.get(), ChapterOptions));
                    copy->FlagHidden = j != 0;
                    SetFirstDisplay(copy.get(), file->Name);
                }
                main->Atoms.Append(std::move(copy));
            }
        }
        chapters.UpdateNumbering();
        return true;
    } catch (const std::exception &e) {
        ErrorText = QString::fromUtf8(e.what());
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Saving

bool TMatroskaLinking::SaveMainFile()
{
    ErrorText.clear();
    ReplaceDeclined = false;
    // A main play file fresh from CreateMainPlayFile has no chapters yet; they have to be built
    // first.
    if (!MainFile || !MainFile->Chapters) {
        ErrorText = OwnText(QStringLiteral("There is no main play file with chapters to save."));
        return false;
    }
    // A file of these names the user keeps is replaced only when asked; nothing is written
    // when the answer is no.
    const bool tags = MainFile->Tags && MainFile->Tags->Count() > 0;
    const QStringList files = SaveFiles(MainFile->Name, tags);
    if (!ConfirmReplaceOf(files))
        return false;
    // The files for mkvpropedit stay beside the main file. Not written (mostly a full disk), the
    // main file is not touched, and the runner's text says so.
    TMTX mtx;
    mtx.CancelToken = CancelToken;
    // An empty result means the write failed. The writer passes the state recorded by the
    // question, so ConfirmReplaceOf has to come first.
    const QString chaptersFile = mtx.WriteHandOver(MainFile->Path, QString(), files.at(0),
                                                   [this](const QString &path, QString &error) {
                                                       SaveChaptersXml(*MainFile->Chapters, error, path, false, AskedAs(path));
                                                   });
    if (chaptersFile.isEmpty()) {
        ErrorText = mtx.ErrorText;
        return false;
    }
    // Noted at once rather than at the end: should the tags or the main file fail, a retry still
    // knows this file as its own.
    NoteWritten(files.at(0));
    QString tagsFile;
    if (tags) {
        tagsFile = mtx.WriteHandOver(MainFile->Path, QString(), files.at(1),
                                     [this](const QString &path, QString &error) { SaveTagsXml(MainFile->Tags.get(), error, path, AskedAs(path)); });
        if (tagsFile.isEmpty()) {
            ErrorText = mtx.ErrorText;
            return false;
        }
        NoteWritten(files.at(1));
    }
    return SaveMainFileTools(mtx, chaptersFile, tagsFile);
}

// A failed menu configuration does not hold back the chapters and tags, but the result is still
// false. A false return therefore does not prove that the main file is unchanged.
bool TMatroskaLinking::SaveMainFileTools(TMTX &mtx, const QString &chaptersFile, const QString &tagsFile)
{
    TMTXAttachments attachments;
    QString configError;
    if (Task == mltMediumMenu) {
        // The message is set aside because ErrorText is assigned again after the save.
        if (WriteMenuConfig())
            attachments << ConfigAttachment;
        else
            configError = ErrorText; // the chapters and tags are still saved
    }
    mtx.ConfirmUnguarded = ConfirmUnguarded;
    // A main play file the page made stays its own after the save, written or put back; one the
    // page only saved into (opened with its configuration) stays the user's.
    const bool ownMain = IsOwnFile(QFileInfo(MainFile->Path).absoluteFilePath());
    const bool saved = mtx.SaveChapsTags(MainFile->Path, chaptersFile, tagsFile, attachments);
    if (ownMain)
        NoteWritten(MainFile->Path);
    if (!saved) {
        // Both messages are kept, the configuration's first, since the two failures are
        // independent.
        ErrorText = configError.isEmpty() ? mtx.ErrorText : configError + QStringLiteral("\n\n") + mtx.ErrorText;
        if (mtx.ErrorType == metNoPropEditExe && mtx.ErrorText.isEmpty())
            ErrorText += OwnText(QStringLiteral("mkvpropedit was not found."));
        return false;
    }
    // Reached only after a successful save; an attachment already set to replace needs no switch.
    if (!attachments.isEmpty() && ConfigAttachment.Task == matAdd) {
        // Attached now: a later save replaces it instead of adding a second copy.
        const QString name = MainFile->Name + QStringLiteral(".mmmcfg");
        ConfigAttachment.Task = matReplaceByName;
        ConfigAttachment.FileName = name;
        ConfigAttachment.ReplacementFile = Folder + name;
        ConfigAttachmentPrepared = true;
        m_configAddPending = false;
    }
    // Clears ErrorText after full success, or reports the configuration failure although the
    // chapters were saved.
    ErrorText = configError;
    return configError.isEmpty();
}
