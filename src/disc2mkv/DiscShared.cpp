#include "DiscShared.h"

#include "langtags/LegacyLanguages.h"
#include "model/MatroskaChapters.h"
#include "base/TextFiles.h"
#include "base/Texts.h"
#include "sources/tools/BDSup2Sub.h"
#include "sources/tools/MKVToolNix.h"
#include "sources/tools/MkvMergeAside.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <mutex>

namespace {

std::mutex g_sharedMutex;
TDisc2mkvSettings g_discSettings;
// The run's copy on this thread, when a worker installed one.
thread_local const TDisc2mkvSettings *t_run = nullptr;

const std::array<const char *, 3> kEditModeNames = {"dem1Click", "demBatch", "demMulti"};

} // namespace

TDisc2mkvSettings Disc2mkvSettings()
{
    if (t_run)
        return *t_run;
    std::lock_guard<std::mutex> lock(g_sharedMutex);
    return g_discSettings;
}

TDisc2mkvSettingsScope::TDisc2mkvSettingsScope(const TDisc2mkvSettings *run) : m_previous(t_run) { t_run = run; }

TDisc2mkvSettingsScope::~TDisc2mkvSettingsScope() { t_run = m_previous; }

void SetDisc2mkvSettings(const TDisc2mkvSettings &settings)
{
    std::lock_guard<std::mutex> lock(g_sharedMutex);
    g_discSettings = settings;
}

#define MORVANE_DISC2MKV_SETTER(type, name, def)                                                   \
    void Set##name(const type &value)                                                              \
    {                                                                                              \
        std::lock_guard<std::mutex> lock(g_sharedMutex);                                                 \
        g_discSettings.name = value;                                                                   \
    }
MORVANE_DISC2MKV_SETTINGS(MORVANE_DISC2MKV_SETTER)
#undef MORVANE_DISC2MKV_SETTER

void SetPreSelectLangsIETF(const QStringList &tags)
{
    std::lock_guard<std::mutex> lock(g_sharedMutex);
    g_discSettings.PreSelectLangsIETF = tags;
}

QString PreSelectLangsCommaText()
{
    std::lock_guard<std::mutex> lock(g_sharedMutex);
    return g_discSettings.PreSelectLangsIETF.join(QLatin1Char(','));
}

void SetPreSelectLangsCommaText(const QString &text)
{
    QStringList tags;
    SetIETFListFromCommaText(text, tags);
    SetPreSelectLangsIETF(tags);
}

QStringList Disc2mkvSettingKeys()
{
    QStringList keys;
#define MORVANE_DISC2MKV_KEY(type, name, def) keys << QStringLiteral(#name);
    MORVANE_DISC2MKV_SETTINGS(MORVANE_DISC2MKV_KEY)
#undef MORVANE_DISC2MKV_KEY
    // Table order: the language list follows UsePreSelectLangs.
    keys.insert(keys.indexOf(QStringLiteral("UsePreSelectLangs")) + 1, QStringLiteral("PreSelectLangsIETF"));
    return keys;
}

// The list exists, empty, from program start; the loader may already have filled it.
TDisc2mkv::TDisc2mkv() = default;

TDisc2mkv::~TDisc2mkv()
{
    std::lock_guard<std::mutex> lock(g_sharedMutex);
    g_discSettings.PreSelectLangsIETF.clear();
    g_discSettings.LngIETF_Chaps_Tags.clear();
    g_discSettings.AutoNameDefSubTrack.clear();
    g_discSettings.Attach_QPFile_Text.clear();
}

QString DiscEditModeName(TDiscEditMode value)
{
    const auto i = size_t(value);
    return i < kEditModeNames.size() ? QString::fromLatin1(kEditModeNames[i]) : QString();
}

TDiscEditMode DiscEditModeFromName(const QString &name, bool *ok)
{
    for (size_t i = 0; i < kEditModeNames.size(); ++i)
        if (name == QLatin1String(kEditModeNames[i])) {
            if (ok)
                *ok = true;
            return TDiscEditMode(i);
        }
    if (ok)
        *ok = false;
    return demBatch;
}

qint64 MinTitleDurationNs()
{
    return qint64(Disc2mkvSettings().MinPlayDuration) * 1000000000LL;
}

bool WriteQPFile(const QString &workFolder, const QString &frameRate, const TMkChapters *chapters,
                 const QStringList *extraTimes, QString &errorText)
{
    errorText.clear();
    QStringList lines;
    if (extraTimes)
        for (const QString &t : *extraTimes)
            if (!t.isEmpty())
                lines << t;
    if (chapters)
        for (int e = 0; e < chapters->Count(); ++e) {
            const TEditionEntry *edition = chapters->GetEdition(e);
            for (int a = 0; a < edition->Atoms.Count(); ++a) {
                const QString start = edition->GetAtom(a)->StartText;
                if (!lines.contains(start, Qt::CaseInsensitive))
                    lines << start;
            }
        }
    std::sort(lines.begin(), lines.end());

    const double fps = FPSTextToFloat(frameRate, DetectFPSFormat(frameRate));
    QString text;
    for (const QString &line : lines)
        text += NsToFrameTimeText(TimeTextToNs(line, tfHHMMSSNS), tffFrames, fps) + QStringLiteral(" I\n");

    const QString folder = QDir::cleanPath(workFolder);
    if (!SaveTextFile(folder + QStringLiteral("/QP_x264.txt"), text, errorText))
        return false;
    if (Disc2mkvSettings().Save_MeGUIFile) {
        text.replace(QLatin1Char('I'), QLatin1Char('K'));
        if (!SaveTextFile(folder + QStringLiteral("/QP_MeGUI.qpf"), text, errorText))
            return false;
    }
    return true;
}

QString FindDiscFolder(const QString &folder, const QString &name)
{
    const QDir dir(folder);
    if (QFileInfo(dir.filePath(name)).isDir())
        return dir.filePath(name);
    // Name filters match without regard to case.
    const QStringList found = dir.entryList({name}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                            QDir::Name);
    return found.isEmpty() ? QString() : dir.filePath(found.first());
}

QString SplitPartFileName(const QString &output, int number)
{
    // The first "%d" takes the number; without one, every "%d" with the digits of a width
    // between ("%02d", "%5d") takes it as printf writes it, padded with zeros when the width
    // starts with one, else with blanks.
    const qsizetype plain = output.indexOf(QLatin1String("%d"));
    if (plain >= 0)
        return output.left(plain) + QString::number(number) + output.mid(plain + 2);
    QString named;
    bool numbered = false;
    for (qsizetype i = 0; i < output.size(); ++i) {
        qsizetype end = i + 1;
        while (output.at(i) == QLatin1Char('%') && end < output.size() && output.at(end).isDigit()
               && output.at(end).unicode() < 128)
            ++end;
        if (end == i + 1 || end == output.size() || output.at(end) != QLatin1Char('d')) {
            named += output.at(i);
            continue;
        }
        QStringView digits = QStringView(output).mid(i + 1, end - i - 1);
        const QChar fill = digits.startsWith(QLatin1Char('0')) ? QLatin1Char('0') : QLatin1Char(' ');
        while (digits.startsWith(QLatin1Char('0')))
            digits = digits.mid(1);
        // A width beyond any file name's length makes no name either way.
        named += QStringLiteral("%1").arg(number, digits.size() > 3 ? 256 : digits.toInt(), 10, fill);
        numbered = true;
        i = end;
    }
    if (numbered)
        return named;
    // Without either, "-001" goes in front of the last "." of the whole path (mkvmerge looks no
    // further: a folder's dot counts when the name has none), else at the end.
    const qsizetype dot = output.lastIndexOf(QLatin1Char('.'));
    const QString tail = QLatin1Char('-') + QStringLiteral("%1").arg(number, 3, 10, QLatin1Char('0'));
    return dot < 0 ? output + tail : output.left(dot) + tail + output.mid(dot);
}

bool SplitNamesFromChapters(const QString &output)
{
    return output.contains(QLatin1String("%c"));
}

QStringList MuxOutputFiles(const QString &output, const QString &split)
{
    if (output.isEmpty())
        return {};
    if (split.isEmpty())
        return {output};
    const qsizetype colon = split.indexOf(QLatin1Char(':'));
    const QStringList ranges = split.mid(colon + 1).split(QLatin1Char(','), Qt::SkipEmptyParts);
    int files = 0;
    if (split.startsWith(QLatin1String("parts"))) {
        for (const QString &range : ranges)
            if (!range.startsWith(QLatin1Char('+')))
                ++files;
        // Parts that make one file keep the name as it is.
        if (files == 1)
            return {output};
    } else {
        files = int(ranges.size()) + 1;
    }
    QStringList parts;
    for (int n = 1; n <= files; ++n)
        parts << SplitPartFileName(output, n);
    return parts;
}

bool RunMkvMerge(const TDiscMkvMergeRun &run, int &exitCode)
{
    exitCode = -1;
    run.Log(run.Join ? ltMKVjoin : ltMKVmux, QString());
    const QString options = InFolder(run.WorkFolder, run.Join ? QStringLiteral("mtxOptionsJoin.json")
                                                              : QStringLiteral("mtxOptions.json"));
    const auto cancelled = [&run] { return run.CancelToken && run.CancelToken->load(); };
    const QStringList &outputs = run.Outputs;
    // The run's own files (of this worker, or of the work folder's record) go unasked.
    const TOwnFiles workFolderOwn = WorkFolderOwnFiles(run.WorkFolder);
    // A link is looked through: mkvmerge writes the file it names, and that is what was noted.
    const auto own = [&](const QString &name) {
        const QFileInfo info(name);
        const QString file = info.isSymLink() && !info.canonicalFilePath().isEmpty() ? info.canonicalFilePath() : name;
        return (run.Made && run.Made->IsOwn(file)) || workFolderOwn.IsOwn(file);
    };
    if (run.ConfirmReplace) {
        QStringList existing;
        for (const QString &file : outputs)
            if (QFileInfo::exists(file) && !own(file))
                existing << file;
        if (!existing.isEmpty() && !run.ConfirmReplace(existing)) {
            if (!cancelled())
                run.NotStarted(LangDialogText(297) + QLatin1Char('\n') + existing.join(QLatin1Char('\n')) + QStringLiteral("\n\n")
                               + OwnText(QStringLiteral("The file is unchanged.")));
            return false;
        }
    }
    // The files the run may replace, as they are now: asked about, or its own.
    QHash<QString, TFileIdentity> allowed;
    for (const QString &file : outputs)
        if (const std::optional<TFileIdentity> identity = FileIdentityOf(file))
            allowed.insert(file, *identity);
    // What mkvmerge's files took the names of is noted once it ended, and nothing else: a file
    // another program wrote under one of the names meanwhile is kept, and stays the user's.
    TWorkFolderStep step(run.WorkFolder, run.Note);
    // mkvmerge writes aside; its files take their names only when it ended well.
    QString why;
    const QString output = TMkvMergeAside::OptionsOutput(options, why);
    if (output.isEmpty()) {
        run.NotStarted(why);
        return false;
    }
    TMkvMergeAside aside(output);
    if (!aside.Prepare()) {
        run.NotStarted(aside.Why());
        return false;
    }
    if (!aside.Allow(allowed)) {
        run.NotStarted(aside.Why());
        return false;
    }
    const QString optionsCopy = aside.WriteOptions(options);
    if (optionsCopy.isEmpty()) {
        run.NotStarted(aside.Why());
        return false;
    }
    int code = -1;
    {
        TMTX mtx;
        mtx.CancelToken = run.CancelToken;
        if (!mtx.MuxFromOptionsFile(optionsCopy)) {
            run.NotStarted(mtx.ErrorText);
            return false;
        }
        code = mtx.WaitMux([&run](const QString &piece) { run.Output(piece); });
    }
    if (cancelled())
        return false; // what mkvmerge wrote goes with the folder aside
    QStringList named;
    bool made = false;
    QString said;
    if (code == 0 || code == 1) {
        made = aside.Commit();
        named = aside.Named();
        if (made && named.isEmpty()) {
            made = false;
            said = OwnText(QStringLiteral("mkvmerge ended without writing \"%1\".")).arg(outputs.value(0, output));
        } else if (!made) {
            said = aside.Why();
        }
    } else {
        // Also when mkvmerge crashed: never a silent failure. A full disk is measured while the
        // folder aside still takes its room.
        QStringList words;
        words << (code < 0 ? OwnText(QStringLiteral("mkvmerge was ended before it finished."))
                           : OwnText(QStringLiteral("mkvmerge ended with exit code %1.")).arg(code));
        const QString full = aside.FullDiskText();
        if (!full.isEmpty())
            words << full;
        words << (allowed.isEmpty() ? OwnText(QStringLiteral("No file was made."))
                                    : OwnText(QStringLiteral("The file is unchanged.")));
        said = words.join(QLatin1Char(' '));
    }
    aside.Discard();
    exitCode = made ? code : qMax(code, 2);
    if (made && code == 0)
        run.Log(ltMKVFile, QString());
    else if (made)
        run.Log(ltMKVFile, LangDialogText(170));
    else
        run.Log(ltMKVFileError, QString());
    if (!said.isEmpty() && run.Said)
        run.Said(said);
    // The files it named are the run's own while they stay as they are.
    if (run.Made)
        for (const QString &file : named)
            run.Made->Note(file);
    // Also those of names no one could tell before (a split named after its chapters).
    step.Wrote(named);
    step.Done();
    if (!run.KeepFolder && exitCode >= 0 && exitCode <= 2) {
        QString kept;
        if (!RemoveWorkFolder(run.WorkFolder, quint8(exitCode), &kept) && !kept.isEmpty() && run.Note)
            run.Note(kept);
    }
    return made;
}

QStringList DiscJobFiles(const QString &workFolder)
{
    QStringList files;
    for (const char *name : {"mtxOptions.json", "mtxOptionsJoin.json", "mtxMKVmerge", "mtxMKVmergeJoin", "QP_x264.txt",
                             "QP_MeGUI.qpf"})
        files << InFolder(workFolder, QString::fromLatin1(name));
    return files;
}

TDiscPageLayout DiscPageLayout(TDiscEditMode mode)
{
    TDiscPageLayout l;
    switch (mode) {
    case dem1Click:
        break;
    case demBatch:
        l.Column2 = l.Column3 = true;
        l.TrackPanelShown = true;
        l.TrackPanelTop = 110;
        l.InfoLogTop = 256;
        l.RunBatchWidth = 50;
        l.CuttingShown = true;
        l.TitleProfilesFromRight = 200;
        break;
    case demMulti:
        l.Column2 = true;
        l.EditionShown = true;
        l.TrackPanelShown = true;
        l.TrackPanelTop = 152;
        l.InfoLogTop = 300;
        l.MultiWidth = 50;
        l.TitleProfilesFromRight = 150;
        break;
    }
    return l;
}

bool ProgramInFolder(const QString &folder, const char *name)
{
    return !folder.isEmpty() && QFileInfo::exists(QDir(folder).filePath(QString::fromLatin1(name)));
}

TBDSup2SubPresence FindBDSup2Sub()
{
    TBDSup2SubPresence t;
    t.BDSup2SubJar = BDSup2SubUseJar();
    if (t.BDSup2SubJar) {
        t.Java = ProgramInFolder(JavaFolder(), "java");
        t.Jar = ProgramInFolder(BDSup2SubFolder(), "BDSup2Sub.jar");
    }
    return t;
}

void AddMissingBDSup2Sub(const TBDSup2SubPresence &t, QStringList &missing)
{
    if (!t.BDSup2SubJar)
        return;
    if (!t.Java)
        missing << QStringLiteral("java");
    if (!t.Jar)
        missing << QStringLiteral("BDS2Sjar");
}
