// Menu editions of a linking job: editing them, building them automatically and turning them
// into the ordered editions and TITLE tags of the main play file.
#include "LinkingJob.h"
#include "base/Texts.h"

#include "model/MatroskaChapters.h"
#include "model/MatroskaTags.h"

#include <exception>

// Starts a menu edition with one entry, so it is not empty even for a moment. editionIndex is
// stored unchecked; the callers here pass one from EditionToPlay or from the file's own count.
TMenuEdition *TMatroskaLinking::AddMenuEdition(int fileIndex, int editionIndex)
{
    TMKFileData *file = Files.At(fileIndex);
    if (!file)
        return nullptr;
    auto edition = std::make_unique<TMenuEdition>();
    edition->Name = PresetEditionName.isEmpty() ? file->BaseName() : PresetEditionName;
    edition->AddFile(file)->EditionIndex = editionIndex;
    return MenuEditions.Append(std::move(edition));
}

// The entry is appended with the edition index AddFile gives it; SetMenuFileEdition changes it
// later.
TMenuFile *TMatroskaLinking::AddFileToMenuEdition(int menuIndex, int fileIndex)
{
    TMenuEdition *edition = MenuEditions.At(menuIndex);
    TMKFileData *file = Files.At(fileIndex);
    return edition && file ? edition->AddFile(file) : nullptr;
}

bool TMatroskaLinking::RenameMenuEdition(int menuIndex, const QString &name)
{
    TMenuEdition *edition = MenuEditions.At(menuIndex);
    if (!edition || name.isEmpty())
        return false;
    edition->Name = name;
    return true;
}

void TMatroskaLinking::SetDefaultMenuEdition(int menuIndex)
{
    if (MenuEditions.InRange(menuIndex))
        DefaultEditionIndex = menuIndex;
}

void TMatroskaLinking::SetMenuEditionRepeat(int menuIndex, int repeat)
{
    // Bounded before the narrowing to quint8: 0 becomes 1 and 300 becomes 255.
    if (TMenuEdition *edition = MenuEditions.At(menuIndex))
        edition->Repeat = quint8(qBound(1, repeat, 255));
}

// Refuses an index the file does not have and leaves the entry alone, while SetMenuFileEditionAll
// skips such entries and goes on.
bool TMatroskaLinking::SetMenuFileEdition(int menuIndex, int entryIndex, int editionIndex)
{
    const TMenuEdition *edition = MenuEditions.At(menuIndex);
    TMenuFile *entry = edition ? edition->GetFile(entryIndex) : nullptr;
    if (!entry || editionIndex < 0 || editionIndex >= entry->File->FileEditions.size())
        return false;
    entry->EditionIndex = editionIndex;
    return true;
}

// Changes the entries behind afterEntry; -1 takes them all. With index 2 and files of 3, 1 and 4
// editions, the first and third change and the second keeps its own. Index 0 is set even for a
// file without listed editions.
void TMatroskaLinking::SetMenuFileEditionAll(int menuIndex, int afterEntry, int editionIndex)
{
    const TMenuEdition *edition = MenuEditions.At(menuIndex);
    if (!edition || editionIndex < 0)
        return;
    for (int i = qMax(afterEntry + 1, 0); i < edition->Count(); ++i) {
        TMenuFile *entry = edition->GetFile(i);
        if (editionIndex == 0 || entry->File->FileEditions.size() > editionIndex)
            entry->EditionIndex = editionIndex;
    }
}

bool TMatroskaLinking::DeleteMenuEntry(int menuIndex, int entryIndex)
{
    TMenuEdition *edition = MenuEditions.At(menuIndex);
    // The last entry stays, as a menu edition must not become empty; DeleteMenuEdition removes the
    // whole.
    if (!edition || edition->Count() <= 1)
        return false;
    return edition->Files.Delete(entryIndex);
}

void TMatroskaLinking::DeleteMenuEdition(int menuIndex)
{
    if (!MenuEditions.InRange(menuIndex))
        return;
    if (MenuEditions.Count() == 1) {
        ClearMenuEditions();
        return;
    }
    // The default is an index, so it must follow the deletion: with default 3, deleting 1 makes it
    // 2, deleting 3 makes it 0, and deleting 4 leaves it.
    MenuEditions.Delete(menuIndex);
    if (menuIndex == DefaultEditionIndex)
        DefaultEditionIndex = 0;
    else if (menuIndex < DefaultEditionIndex)
        --DefaultEditionIndex;
}

void TMatroskaLinking::ClearMenuEditions()
{
    MenuEditions.Clear();
    DefaultEditionIndex = 0;
}

// With default 2, a move from 0 to 3 makes it 1, as the editions between slide down; a move from 4
// to 1 makes it 3. Nothing is adjusted when the list refuses the move.
bool TMatroskaLinking::MoveMenuEdition(int from, int to)
{
    if (!MenuEditions.Move(from, to))
        return false;
    // The default stays with its menu edition.
    if (DefaultEditionIndex == from)
        DefaultEditionIndex = to;
    else if (from < DefaultEditionIndex && to >= DefaultEditionIndex)
        --DefaultEditionIndex;
    else if (from > DefaultEditionIndex && to <= DefaultEditionIndex)
        ++DefaultEditionIndex;
    return true;
}

bool TMatroskaLinking::MoveMenuEntry(int menuIndex, int from, int to)
{
    TMenuEdition *edition = MenuEditions.At(menuIndex);
    return edition && edition->Files.Move(from, to);
}

// A negative fileEdition asks for the file's own default. An index beyond the file's editions
// falls back to 0, so 2 in a file with two editions plays the first. The result is not negative
// for any input.
int TMatroskaLinking::EditionToPlay(const TMKFileData *file, int fileEdition) const
{
    if (fileEdition < 0)
        return qMax(file->DefaultEdition, 0);
    return file->FileEditions.size() > fileEdition ? fileEdition : 0;
}

// Works on the files from startIndex to the end and returns how many menu editions were added.
// descending matters only for the task that takes all editions of each file.
int TMatroskaLinking::RunMenuAutoTask(TMenuAutoTask task, int fileEdition, int startIndex, bool descending)
{
    if (!Files.InRange(startIndex))
        return 0;
    const int before = MenuEditions.Count();
    switch (task) {
    case matEditionAllFiles: {
        TMKFileData *first = Files.At(startIndex);
        // startIndex was checked above, so this finds its file and returns an edition.
        TMenuEdition *edition = AddMenuEdition(startIndex, EditionToPlay(first, fileEdition));
        for (int i = startIndex + 1; i < Files.Count(); ++i)
            edition->AddFile(Files.At(i))->EditionIndex = EditionToPlay(Files.At(i), fileEdition);
        break;
    }
    case matEditionPerFile:
    case matEditionPerFile_AllEditions: {
        // AddMenuEdition prefers the preset name, which would give all these editions the same
        // one. It is emptied for the loop, so each is named after its file, and put back
        // afterwards.
        const QString preset = PresetEditionName;
        PresetEditionName.clear();
        for (int i = startIndex; i < Files.Count(); ++i) {
            TMKFileData *file = Files.At(i);
            if (task == matEditionPerFile) {
                AddMenuEdition(i, EditionToPlay(file, fileEdition));
                continue;
            }
            // A file without listed editions still gets one entry, with index 0. With three
            // editions the entries play 0, 1, 2, or descending 2, 1, 0.
            const int n = qMax(int(file->FileEditions.size()), 1);
            TMenuEdition *edition = AddMenuEdition(i, descending ? n - 1 : 0);
            for (int k = 1; k < n; ++k)
                edition->AddFile(file)->EditionIndex = descending ? n - 1 - k : k;
        }
        PresetEditionName = preset;
        break;
    }
    }
    return MenuEditions.Count() - before;
}

// Builds the main play file's chapters and tags in memory from the menu editions, and sets up how
// the configuration gets attached. Entries are checked first, because the loops below use each
// file's chapters and source edition without asking again.
bool TMatroskaLinking::CreateMenuMediumLinking()
{
    ErrorText.clear();
    ReplaceDeclined = false;
    if (MenuEditions.IsEmpty() || !FilesAsRead())
        return false;
    // An entry naming an edition its file does not have (a configuration written for other
    // files, or an index set from outside) is refused before anything is changed.
    for (int i = 0; i < MenuEditions.Count(); ++i) {
        const TMenuEdition *edition = MenuEditions.At(i);
        for (const TMenuFile *entry : edition->Files) {
            const TMkChapters *ch = entry->File->Chapters.get();
            if (!ch || !ch->GetEdition(entry->EditionIndex)) {
                ErrorText = OwnText(QStringLiteral("The menu edition \"%1\" plays edition %2 of \"%3\", which the file does not have."))
                                .arg(edition->Name).arg(entry->EditionIndex + 1).arg(entry->File->Name);
                return false;
            }
        }
    }
    if (!MainFile) {
        if (!MakeMainPlayFile(0, true))
            return false;
        // A new main play file has no attachment yet, so the task is a plain add. The pending flag
        // keeps later calls out of the branch below, which would prepare it anew.
        ConfigAttachment = TMTXAttachment();
        ConfigAttachment.Task = matAdd;
        ConfigAttachment.FileName = Folder + MainFile->Name + QStringLiteral(".mmmcfg");
        ConfigAttachment.Description = MenuConfigDescription;
        ConfigAttachmentPrepared = false;
        m_configAddPending = true;
    } else if (!ConfigAttachmentPrepared && !m_configAddPending) {
        ConfigAttachmentPrepared = true;
        const QString name = MainFile->Name + QStringLiteral(".mmmcfg");
        ConfigAttachment.Description = MenuConfigDescription;
        if (ConfigAttachment.UID > 0) {
            ConfigAttachment.Task = matReplaceByUID;
            ConfigAttachment.FileName = Folder + name;
            ConfigAttachment.ReplacementFile.clear();
        } else if (HasAttachmentNamed(MainFile->Path, name)) {
            ConfigAttachment.Task = matReplaceByName;
            // By name, FileName is the attachment to look for and the new content comes from
            // ReplacementFile; in the other two cases FileName is the path of the new content.
            ConfigAttachment.FileName = name;
            ConfigAttachment.ReplacementFile = Folder + name;
        } else {
            // A main play file made by its button carries no configuration yet: it is added,
            // and replaced by later saves.
            ConfigAttachment.Task = matAdd;
            ConfigAttachment.FileName = Folder + name;
            ConfigAttachment.ReplacementFile.clear();
            ConfigAttachmentPrepared = false;
            m_configAddPending = true;
        }
    }
    try {
        const TLinkingSettings s = LinkingSettings();
        const QString &lng = s.LngIETF_Chaps_Tags;
        // Chapters and tags start empty on each call, so a second run replaces the result of the
        // first and does not add to it.
        MainFile->Chapters = std::make_unique<TMkChapters>();
        MainFile->Tags = std::make_unique<TMkTags>();
        MainFile->Tags->AppendTags();
        TMkChapters &chapters = *MainFile->Chapters;
        for (int i = 0; i < MenuEditions.Count(); ++i) {
            const TMenuEdition *menu = MenuEditions.At(i);
            TEditionEntry *edition = chapters.AddEdition(i, 0, true, i == DefaultEditionIndex, false);
            AddTitleTag(edition, menu->Name, lng);

            // True when at least two entries all play the same file. Its chapters would then look
            // alike, so the name of the file edition is added to them in braces.
            bool oneFile = menu->Count() > 1;
            for (const TMenuFile *entry : menu->Files)
                oneFile = oneFile && entry->File == menu->GetFile(0)->File;

            // Repeating means writing the atoms again: Repeat 3 with entries of 5 and 4 chapters
            // gives 27 atoms in one edition.
            for (int r = 0; r < qMax<int>(menu->Repeat, 1); ++r) {
                for (const TMenuFile *entry : menu->Files) {
                    const TMKFileData *file = entry->File;
                    const TEditionEntry *source = file->Chapters->GetEdition(entry->EditionIndex);
                    QString suffix;
                    if (oneFile)
                        suffix = QStringLiteral(" {") + file->FileEditions.value(entry->EditionIndex).DisplayName
                                 + QLatin1Char('}');
                    for (int j = 0; j < source->Atoms.Count(); ++j) {
                        // A copy, because the source edition belongs to the file and may be used
                        // again by another entry or round.
                        std::unique_ptr<TChapterAtom> copy = CloneChapterAtom(source->GetAtom(j));
                        // An atom without a segment UID means its own file; moved into the main
                        // play file it has to name that file. One that already links elsewhere
                        // keeps its link.
                        if (copy->SegmentUID.isEmpty())
                            copy->SegmentUID = file->SegmentUID;
                        // A chapter without a name gets its number within the source edition,
                        // counted from 1. It also ensures that there is a display to take the
                        // names set below.
                        if (copy->Displays.IsEmpty())
                            copy->AddDisplay(0, QString::number(j + 1), lng, ntNone, false, 0);
                        if (s.ChapStructureOption == csoNestedLAV) {
                            // The nested clone is taken before the outer atom is hidden and
                            // renamed, so it keeps the chapter's own name and flag. The outer atom
                            // carries the file's name, and only the first of each entry is
                            // visible.
                            copy->Atoms.Append(CloneChapterAtom(copy.get()));
                            copy->FlagHidden = j != 0;
                            const QString name = file->BaseName() + suffix;
                            if (TChapterDisplay *d = copy->GetDisplay(0))
                                d->ChapterString = name;
                            copy->Name = name;
                        } else if (!suffix.isEmpty()) {
                            if (TChapterDisplay *d = copy->GetDisplay(0)) {
                                d->ChapterString += suffix;
                                copy->Name = d->ChapterString;
                            }
                        }
                        edition->Atoms.Append(std::move(copy));
                    }
                }
            }
        }
        // Numbered once at the end, when all editions and atoms are in place.
        chapters.UpdateNumbering();
        return true;
    } catch (const std::exception &e) {
        ErrorText = QString::fromUtf8(e.what());
    }
    return false;
}
