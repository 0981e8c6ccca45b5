#include "OpenFiles.h"

#include "ChapterEditorInterface.h"
#include "MessageDialogs.h"
#include "StatusBar.h"
#include "base/Texts.h"

#include <QFileInfo>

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

    std::vector<TTabFile *> Holds;
    quint64 Clock = 0;

    // A Matroska file's chapters and its tags are held apart; a whole file covers both.
    static bool overlap(TStampedPart a, TStampedPart b)
    {
        return a == b || a == TStampedPart::WholeFile || b == TStampedPart::WholeFile;
    }

    // Every hold of the file's part but the writer's lets it go; answers how many did.
    int Release(const QString &file, const TTabFile *writer, TStampedPart part)
    {
        std::vector<TTabFile *> released;
        for (TTabFile *hold : Holds)
            if (hold != writer && !hold->m_stamp.File.isEmpty() && overlap(hold->m_stamp.Part, part)
                && SameFile(hold->m_stamp.File, file))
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

TTabFile::TTabFile(const IChapterEditor *editor, TPartOfFile partOf) : m_editor(editor), m_partOf(std::move(partOf))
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

bool TTabFile::MayWrite(const QString &file) const
{
    if (!Holds(file) || !FileChangedSinceRead(m_stamp))
        return true;
    return AskOverwriteChangedFile(file);
}

void TTabFile::Wrote(const QString &file)
{
    const bool taken = !Holds(file);
    Read(file);
    if (taken && !m_stamp.File.isEmpty())
        TOpenFileRecord::Get().Release(file, this, m_stamp.Part);
}

const TTabFile *TabOfFile(const IChapterEditor *editor, const QString &file)
{
    return TOpenFileRecord::Get().Latest(editor, file);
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
