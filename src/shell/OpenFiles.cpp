#include "OpenFiles.h"

#include "ChapterEditorInterface.h"
#include "MessageDialogs.h"
#include "MkvToolNixResult.h"
#include "StatusBar.h"
#include "base/FileCommit.h"
#include "base/Texts.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaObject>

#include <vector>

// The set of every tab's hold (main thread only, as every tab is).
class TOpenFileRecord
{
public:
    static TOpenFileRecord &Get()
    {
        static TOpenFileRecord record;
        return record;
    }

    TOpenFileRecord()
    {
        // Every writer's path tells (a commit, mkvpropedit), from any thread; the record hears it
        // on the window's thread after the event in which the write ended, so a tab that wrote
        // the file has taken it up by then (Wrote) and is no tab that shows it as it was.
        SetFileWrittenListener([](const QString &file) {
            if (QCoreApplication *app = QCoreApplication::instance())
                QMetaObject::invokeMethod(
                    app, [file] { AfterQuestions([file] { FileWrittenElsewhere(file); }); }, Qt::QueuedConnection);
        });
    }

    std::vector<TTabFile *> Holds;
    quint64 Clock = 0;

    // A Matroska file's chapters and its tags are held apart; a whole file covers both.
    static bool overlap(TStampedPart a, TStampedPart b)
    {
        return a == b || a == TStampedPart::WholeFile || b == TStampedPart::WholeFile;
    }

    // Every hold of the file's part but the writer's lets it go (of one editor's tabs only, when
    // given); answers how many did.
    int Release(const QString &file, const TTabFile *writer, TStampedPart part, const IChapterEditor *of = nullptr)
    {
        std::vector<TTabFile *> released;
        for (TTabFile *hold : Holds)
            if (hold != writer && (!of || hold->m_editor == of) && !hold->m_stamp.File.isEmpty()
                && overlap(hold->m_stamp.Part, part) && SameFile(hold->m_stamp.File, file))
                released.push_back(hold);
        for (TTabFile *hold : released) {
            hold->m_stamp = TTabStamp();
            hold->m_touched = 0;
            if (hold->Released)
                hold->Released();
        }
        if (!released.empty())
            SetStatusText(StatusColorOK, StatusText().isEmpty() ? TabsReleasedText() : StatusText() + QStringLiteral("  ") + TabsReleasedText());
        return int(released.size());
    }

    const TTabFile *Latest(const IChapterEditor *editor, const QString &file) const
    {
        const TTabFile *latest = nullptr;
        for (const TTabFile *hold : Holds)
            if (hold->m_editor == editor && hold->Holds(file) && (!latest || hold->m_touched > latest->m_touched))
                latest = hold;
        return latest;
    }
};

namespace {
quint64 nextTabFileId()
{
    static quint64 last = 0;
    return ++last;
}
} // namespace

TTabFile::TTabFile(const IChapterEditor *editor, TPartOfFile partOf)
    : m_editor(editor), m_id(nextTabFileId()), m_partOf(std::move(partOf))
{
    TOpenFileRecord::Get().Holds.push_back(this);
}

TTabFile::~TTabFile()
{
    std::vector<TTabFile *> &holds = TOpenFileRecord::Get().Holds;
    std::erase(holds, this);
}

bool TTabFile::Holds(const QString &file) const
{
    return !m_stamp.File.isEmpty() && SameFile(m_stamp.File, file);
}

int TTabFile::TabsOfFile() const
{
    if (m_stamp.File.isEmpty())
        return 0;
    int tabs = 0;
    for (const TTabFile *hold : TOpenFileRecord::Get().Holds)
        tabs += hold->m_editor == m_editor && hold->Holds(m_stamp.File) ? 1 : 0;
    return tabs;
}

void TTabFile::Read(const QString &file)
{
    if (!QFileInfo(file).isAbsolute()) {
        Drop();
        return;
    }
    m_stamp = TabStampOfFile(file, m_partOf ? m_partOf(file) : TStampedPart::WholeFile);
    m_touched = ++TOpenFileRecord::Get().Clock;
}

void TTabFile::CopyOf(const TTabFile &source)
{
    m_stamp = source.m_stamp;
    // The source stays the tab an open shows.
    m_touched = source.m_touched == 0 ? 0 : source.m_touched - 1;
}

void TTabFile::Drop()
{
    m_stamp = TTabStamp();
    m_touched = 0;
}

std::optional<TSaveOver> TTabFile::MayWrite(const QString &file) const
{
    // Every save of a tab asks the runner first: no second writer on a file a run works on.
    if (RefusedWhileToolRuns({file}))
        return std::nullopt;
    const TSaveOver seen = TSaveOver::AsNow(file);
    if (!Holds(file) || !FileChangedSinceRead(m_stamp) || AskOverwriteChangedFile(file))
        return seen;
    return std::nullopt;
}

void TTabFile::Wrote(const QString &file)
{
    const bool taken = !Holds(file);
    Read(file);
    if (taken && !m_stamp.File.isEmpty())
        TOpenFileRecord::Get().Release(file, this, m_stamp.Part);
}

const TTabFile *TabFileOfId(quint64 id)
{
    for (const TTabFile *hold : TOpenFileRecord::Get().Holds)
        if (hold->Id() == id)
            return hold;
    return nullptr;
}

const TTabFile *TabOfFile(const IChapterEditor *editor, const QString &file)
{
    return TOpenFileRecord::Get().Latest(editor, file);
}

void LetTabsOfFileGo(const IChapterEditor *editor, const QString &file)
{
    if (editor && QFileInfo(file).isAbsolute())
        TOpenFileRecord::Get().Release(file, nullptr, TStampedPart::WholeFile, editor);
}

int TabToFillAnew(IChapterEditor &editor, const QString &file)
{
    const TTabFile *hold = TabOfFile(&editor, file);
    if (!hold)
        return -1;
    editor.ShowTab(*hold);
    const int page = editor.CurrentEditorTab();
    if (page >= 0 && !editor.EditorTabChanged(page)) {
        editor.ClearTab();
        return page;
    }
    LetTabsOfFileGo(&editor, file);
    return -1;
}

void FileWrittenElsewhere(const QString &file)
{
    if (!QFileInfo(file).isAbsolute())
        return;
    bool shownAsItWas = false;
    for (const TTabFile *hold : TOpenFileRecord::Get().Holds)
        shownAsItWas = shownAsItWas || (hold->Holds(file) && FileChangedSinceRead(hold->Stamp()));
    if (!shownAsItWas)
        return;
    // One word per file, however many writes told it.
    const QString said = ShownAsItWasText(file);
    if (StatusText().contains(said))
        return;
    SetStatusText(StatusColorWarning, StatusText().isEmpty() ? said : StatusText() + QStringLiteral("  ") + said);
}

QString ShownAsItWasText(const QString &file)
{
    return OwnText(QStringLiteral("\"%1\" was written while a tab showed it: the tab still shows it as it was read; opening the file again offers to read it anew."))
        .arg(file);
}

void FileWrittenOutsideTabs(const QString &file)
{
    if (QFileInfo(file).isAbsolute())
        TOpenFileRecord::Get().Release(file, nullptr, TStampedPart::WholeFile);
}

QString TabsReleasedText()
{
    return OwnText(QStringLiteral("This file was also open in another tab: that tab is no longer bound to it."));
}

bool IChapterEditor::ShowTabOfFile(const QString &file)
{
    const TTabFile *hold = TabOfFile(this, file);
    if (!hold)
        return false;
    ShowTab(*hold);
    return true;
}
