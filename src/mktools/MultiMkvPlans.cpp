// Split and join plans of the multi-MKV job: per selected edition a folder beside the source
// with mkvmerge's options files, the edition's chapters and the scripts that run them; and the
// options that join a folder of Matroska files. Nothing here runs mkvmerge except the two run
// helpers at the end, which a worker calls.
#include "MultiMkvJob.h"

#include "base/FileCommit.h"
#include "base/Texts.h"
#include "model/MatroskaChaptersXml.h"
#include "sources/tools/MKVToolNix.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>

namespace {

const QString kOptionsFile = QStringLiteral("mtxOptions.json");
const QString kJoinOptionsFile = QStringLiteral("mtxOptionsJoin.json");
const QString kChaptersFile = QStringLiteral("chapters.xml");

TMTXOptionsFile NewOptionsFile()
{
    // mkvmerge speaks the window's language (its progress and its reasons are shown there);
    // the options file takes the program's name of it.
    return TMTXOptionsFile(LanguageColumn() == LanguageColumnGerman ? QStringLiteral("ger_def") : QStringLiteral("eng_def"));
}

QString PlanWithSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString Extension(const QFileInfo &fi)
{
    return fi.suffix().isEmpty() ? QString() : QLatin1Char('.') + fi.suffix();
}

// Where RenameSegmentFiles moves an extracted segment: its number with the file's extension.
QString SegmentFinalName(const TSegmentPart &item)
{
    const QFileInfo fi(item.SplitFile);
    return PlanWithSlash(fi.path()) + item.NumberText + Extension(fi);
}

bool ConfirmFiles(const QStringList &files, const TOverwriteQuestion &ask, QString &errorText, TAskedFiles &asked)
{
    const QStringList existing = asked.Take(files);
    if (existing.isEmpty() || (ask && ask(existing)))
        return true;
    errorText = LangDialogText(297) + QLatin1Char('\n') + existing.join(QLatin1Char('\n'));
    return false;
}

} // namespace

QString TMultiMKV::EditionOutputFile(const TMultiEdition &edition) const
{
    return edition.OutputFolder + SourceName;
}

QString TMultiMKV::SplitOptionsFile(const TMultiEdition &edition)
{
    return edition.OutputFolder + kOptionsFile;
}

QString TMultiMKV::JoinOptionsFile(const TMultiEdition &edition)
{
    return edition.OutputFolder + kJoinOptionsFile;
}

QString TMultiMKV::EditionChaptersFile(const TMultiEdition &edition)
{
    return edition.OutputFolder + kChaptersFile;
}

// Everything one edition's split needs, worked out before anything is written.
struct TMultiMKV::TEditionPlan
{
    TMultiEdition *Edition = nullptr;
    QString Folder; // with "/"
    QString PartsText;
    bool Segments = false;
    bool ChaptersAfterwards = false;
    bool Separate = false;
    // Linear chapters of the edition; an edition of hidden chapters has none, and mkvmerge
    // refuses an edition without chapters, so no chapters file is used then.
    std::unique_ptr<TMkChapters> Chapters;
    bool HasChapters = false;
    QString SplitOutput;
    std::optional<TMTXOptionsFile> SplitOptions;
    std::optional<TMTXOptionsFile> JoinOptions;
    QString PropeditFile; // the split script's mkvpropedit line puts the chapters into it
    QStringList Targets;  // every file the plan and its runs write
};

void TMultiMKV::PlanEdition(TEditionPlan &plan, QStringList *extractedKeys)
{
    TMultiEdition &edition = *plan.Edition;
    edition.SplitMap.clear();
    edition.SplitFiles.Clear();
    edition.Task = mstSplitSimple;
    if (edition.Count() == 0)
        return;

    const QFileInfo source(SourceName);
    const QString base = source.completeBaseName();
    const QString ext = Extension(source);
    const QString chaptersFile = plan.Folder + kChaptersFile;
    plan.SplitOutput = plan.Folder + SourceName;

    plan.Chapters = std::make_unique<TMkChapters>();
    TEditionEntry *linear = plan.Chapters->AddEdition(0, 0, false, false, false);
    if (const TEditionEntry *from = SourceChapters.GetEdition(edition.SourceEdition))
        from->MakeLinearChapters(linear);
    plan.HasChapters = linear->Atoms.Count() > 0;
    if (plan.HasChapters)
        plan.Targets << chaptersFile;

    // The segments of the edition as separate files, each range once, in time order.
    const auto listSeparately = [&](QStringList *extracted) {
        QStringList keys;
        for (const TSegmentPart *part : edition.Parts()) {
            const QString key = part->StartText + QLatin1Char('-') + part->EndText + QLatin1Char(' ')
                                + QString::number(part->Number);
            if (extracted) {
                if (extracted->contains(key))
                    continue;
                extracted->append(key);
            }
            if (!keys.contains(key))
                keys << key;
        }
        keys.sort();
        const int n = int(keys.size());
        QString map;
        plan.PartsText.clear();
        for (int i = 0; i < n; ++i) {
            const QString &key = keys.at(i);
            const int blank = int(key.lastIndexOf(QLatin1Char(' ')));
            const QString range = key.left(blank);
            auto item = std::make_unique<TSegmentPart>();
            item->NumberText = key.mid(blank + 1, 9);
            item->Number = item->NumberText.toInt();
            item->StartText = range.section(QLatin1Char('-'), 0, 0);
            item->EndText = range.section(QLatin1Char('-'), 1, 1);
            item->Start = TimeTextToNs(item->StartText, tfHHMMSSNS);
            item->End = TimeTextToNs(item->EndText, tfHHMMSSNS);
            item->Duration = item->End - item->Start;
            if (i > 0) {
                map += QLatin1Char(',');
                plan.PartsText += QLatin1Char(',');
            }
            map += item->NumberText;
            plan.PartsText += range;
            if (n == 1) {
                // mkvmerge numbers nothing when it writes one file. The join of a separate
                // edition writes the source's name itself, so its one part must not take it.
                item->SplitFile = plan.Separate ? plan.Folder + base + QStringLiteral("-001") + ext
                                                : plan.Folder + base + ext;
                plan.SplitOutput = item->SplitFile;
            } else {
                item->SplitFile = plan.Folder + base + QLatin1Char('-')
                                  + QStringLiteral("%1").arg(i + 1, 3, 10, QLatin1Char('0')) + ext;
            }
            plan.Targets << item->SplitFile;
            edition.SplitFiles.Append(std::move(item));
        }
        edition.SplitMap = map;
    };

    if (SplitOption != msoEditions) {
        plan.Segments = true;
        listSeparately(extractedKeys);
        edition.Task = mstSplitSegs;
        for (const TSegmentPart *item : edition.SplitFiles)
            plan.Targets << SegmentFinalName(*item);
    } else {
        // Order of the parts.
        bool contiguous = true;
        bool ascending = true;
        qint64 previousEnd = edition.GetPart(0)->End;
        for (int i = 1; i < edition.Count(); ++i) {
            const TSegmentPart *part = edition.GetPart(i);
            if (part->Start < previousEnd) {
                contiguous = false;
                ascending = false;
                break;
            }
            if (contiguous && part->Start > previousEnd)
                contiguous = false;
            previousEnd = part->End;
        }

        plan.ChaptersAfterwards = true;
        plan.Separate = false;
        const TSegmentPart *first = edition.GetPart(0);
        const TSegmentPart *last = edition.GetPart(edition.Count() - 1);
        if (contiguous) {
            plan.PartsText = first->StartText + QLatin1Char('-') + last->EndText;
            edition.SplitMap = edition.Count() == 1
                                   ? QStringLiteral("1")
                                   : QString::number(first->Number) + QLatin1Char('-') + QString::number(last->Number);
            // From 0 the source timeline is the output's: mkvmerge can take the chapters.
            plan.ChaptersAfterwards = first->Start > 0;
        } else if (ascending) {
            // Ranges that mkvmerge joins into one file: 1-3+5-6 and s1-e3,+s5-e6.
            QString map = QString::number(first->Number);
            QString text = first->StartText + QLatin1Char('-');
            int run = 1;
            bool lastAfterGap = false;
            for (int i = 1; i < edition.Count(); ++i) {
                const TSegmentPart *previous = edition.GetPart(i - 1);
                const TSegmentPart *part = edition.GetPart(i);
                if (part->Start > previous->End) {
                    if (run == 1)
                        map += QLatin1Char('+') + QString::number(part->Number);
                    else
                        map += QLatin1Char('-') + QString::number(previous->Number) + QLatin1Char('+')
                               + QString::number(part->Number);
                    text += previous->EndText + QStringLiteral(",+") + part->StartText + QLatin1Char('-');
                    run = 1;
                    lastAfterGap = true;
                } else {
                    ++run;
                    lastAfterGap = false;
                }
            }
            text += last->EndText;
            if (!lastAfterGap)
                map += QLatin1Char('-') + QString::number(last->Number);
            edition.SplitMap = map;
            plan.PartsText = text;
        } else {
            // Going back in time: cut the ranges into files and join them in a second run.
            plan.Separate = true;
            listSeparately(nullptr);
            TMTXOptionsFile join = NewOptionsFile();
            join.AddOption(QStringLiteral("--output"), plan.Folder + SourceName);
            bool firstGroup = true;
            for (const TSegmentPart *part : edition.Parts()) {
                const TSegmentPart *item = nullptr;
                for (const TSegmentPart *candidate : edition.SplitFiles) {
                    if (candidate->Number == part->Number) {
                        item = candidate;
                        break;
                    }
                }
                if (!item)
                    continue;
                join.AddOption(QStringLiteral("--no-chapters"));
                join.AddOption(QStringLiteral("--no-global-tags"));
                join.AddFile(item->SplitFile, !firstGroup);
                firstGroup = false;
            }
            if (plan.HasChapters)
                join.AddOption(QStringLiteral("--chapters"), chaptersFile);
            plan.JoinOptions = join;
            plan.Targets << plan.Folder + kJoinOptionsFile << plan.Folder + QStringLiteral("mtxMKVmergeJoin");
        }
        plan.Targets << plan.Folder + SourceName << plan.Folder + QStringLiteral("mtxMKVmerge");
        if (plan.ChaptersAfterwards && !plan.Separate && plan.HasChapters)
            plan.PropeditFile = plan.Folder + SourceName;
        if (plan.Separate)
            edition.Task = mstSplitAndJoin;
        else if (plan.ChaptersAfterwards && plan.HasChapters)
            edition.Task = mstSplitAddChapters;
        else
            edition.Task = mstSplitSimple;
    }

    if (plan.PartsText.isEmpty())
        return;
    TMTXOptionsFile split = NewOptionsFile();
    split.AddOption(QStringLiteral("--output"), plan.SplitOutput);
    split.AddOption(QStringLiteral("--no-chapters"));
    split.AddOption(QStringLiteral("--no-global-tags"));
    split.AddFile(SourceFile, false);
    split.AddOption(QStringLiteral("--split"), QStringLiteral("parts:") + plan.PartsText);
    // Extracted segments get no chapters: the edition's chapters fit none of them alone.
    if (!plan.Segments && !plan.ChaptersAfterwards && plan.HasChapters)
        split.AddOption(QStringLiteral("--chapters"), chaptersFile);
    plan.SplitOptions = split;
    plan.Targets << plan.Folder + kOptionsFile << plan.Folder + QStringLiteral("mtxMKVmerge");
}

bool TMultiMKV::WriteEditionPlan(TEditionPlan &plan)
{
    TMultiEdition &edition = *plan.Edition;
    if (!QDir().mkpath(plan.Folder) || !QFileInfo(plan.Folder).isDir()) {
        ErrorText = OwnText(QStringLiteral("The folder %1 could not be created.")).arg(plan.Folder);
        return false;
    }
    edition.OutputFolder = plan.Folder;
    QString err;
    // A file of the plan is written where its name says: a link of that name the question named
    // goes itself (the file it points to, maybe outside the folder, stays as it is); one that
    // appeared since the question stops the plan.
    QStringList unlinked;
    for (const QString &target : std::as_const(plan.Targets)) {
        if (!QFileInfo(target).isSymLink())
            continue;
        if (!Asked.Taken(target) || !QFile::remove(target)) {
            ErrorText = OwnText(QStringLiteral("\"%1\" is a symbolic link that was not asked about; nothing was written through it.")).arg(target);
            return false;
        }
        unlinked << target;
    }
    // What the question saw; where a link went, only a new file.
    const auto over = [this, &unlinked](const QString &file) {
        return unlinked.contains(file) ? TSaveOver::Over(std::nullopt) : Asked.Over(file);
    };
    if (plan.JoinOptions) {
        if (!plan.JoinOptions->SaveToFile(JoinOptionsFile(edition), err, over(JoinOptionsFile(edition)))
            || !WriteMKVmergeScript(plan.Folder, true, QString(), QString(), &err)) {
            ErrorText = err;
            return false;
        }
    }
    if (plan.SplitOptions) {
        if (!plan.SplitOptions->SaveToFile(SplitOptionsFile(edition), err, over(SplitOptionsFile(edition)))
            || !WriteMKVmergeScript(plan.Folder, false, plan.PropeditFile,
                                    EditionChaptersFile(edition), &err)) {
            ErrorText = err;
            return false;
        }
    }
    if (plan.HasChapters) {
        SaveChaptersXml(*plan.Chapters, err, EditionChaptersFile(edition), false, over(EditionChaptersFile(edition)));
        // Extracted segments do not use the file; an edition's own split does.
        if (!err.isEmpty() && !plan.Segments) {
            ErrorText = err;
            return false;
        }
    }
    return true;
}

bool TMultiMKV::SplitEditions()
{
    ErrorText.clear();
    if (!SplitMode) {
        ErrorText = OwnText(QStringLiteral("Only a job in split mode can split editions."));
        return false;
    }
    QStringList extractedKeys;
    std::vector<TEditionPlan> plans;
    for (int i = 0; i < Editions.Count(); ++i) {
        TMultiEdition *edition = Editions.At(i);
        if (!edition->Selected)
            continue;
        TEditionPlan plan;
        plan.Edition = edition;
        plan.Folder = SourceFolder + QString::number(i + 1) + QLatin1Char('/');
        PlanEdition(plan, SplitOption == msoSegments ? &extractedKeys : nullptr);
        plans.push_back(std::move(plan));
    }

    QStringList targets;
    for (const TEditionPlan &plan : plans)
        targets << plan.Targets;
    // What is asked about is what may be replaced: the files as they are before the question.
    m_askedTargets.clear();
    for (const QString &target : std::as_const(targets)) {
        const QFileInfo fi(target);
        if (fi.isFile() && !fi.isSymLink())
            if (const std::optional<TFileIdentity> id = FileIdentityOf(target))
                m_askedTargets.insert(target, *id);
    }
    if (!ConfirmOverwrite(targets)) {
        m_askedTargets.clear();
        return false;
    }
    for (TEditionPlan &plan : plans)
        if (!WriteEditionPlan(plan))
            return false;
    return true;
}

bool TMultiMKV::RenameSegmentFiles()
{
    QStringList failed;
    for (const TMultiEdition *edition : Editions) {
        if (!edition->Selected)
            continue;
        for (const TSegmentPart *item : edition->SplitFiles) {
            const QString target = SegmentFinalName(*item);
            if (target == item->SplitFile || !QFileInfo(item->SplitFile).isFile())
                continue;
            // The plan asked before an existing file of that name could be replaced: only that
            // file gives way, in one step; a file made or changed since stays, and the segment
            // keeps its name.
            const auto asked = m_askedTargets.constFind(target);
            const std::optional<TFileIdentity> expected =
                asked == m_askedTargets.constEnd() ? std::nullopt : std::optional<TFileIdentity>(*asked);
            int error = 0;
            switch (CommitFileName(item->SplitFile, target, expected, error)) {
            case TCommitResult::Done: break;
            case TCommitResult::Exists:
                // No plain file (a folder) was never one to replace.
                if (!QFileInfo(target).isFile() || QFileInfo(target).isSymLink())
                    failed << OwnText(QStringLiteral("Cannot rename \"%1\" to \"%2\": %3"))
                                  .arg(item->SplitFile, target, SystemErrorText(QFileInfo(target).isDir() ? EISDIR : EEXIST));
                else
                    failed << OwnText(QStringLiteral("\"%1\" was made by another program meanwhile; the segment keeps the name \"%2\"."))
                                  .arg(target, item->SplitFile);
                break;
            case TCommitResult::Changed:
                failed << OwnText(QStringLiteral("\"%1\" was changed by another program meanwhile; the segment keeps the name \"%2\"."))
                              .arg(target, item->SplitFile);
                break;
            case TCommitResult::Failed:
                failed << OwnText(QStringLiteral("Cannot rename \"%1\" to \"%2\": %3"))
                              .arg(item->SplitFile, target, SystemErrorText(error));
                break;
            }
        }
    }
    if (failed.isEmpty())
        return true;
    ErrorText = failed.join(QLatin1Char('\n'));
    return false;
}

// ---------------------------------------------------------------------------------------------
// Folder join

bool JoinFilesFinal(TMultiMKV *, const QStringList &files, QString &outputPath, QString &errorText,
                    const TOverwriteQuestion &askOverwrite, TSaveOver *outputAsked)
{
    outputPath.clear();
    errorText.clear();
    static const QStringList kinds = {QStringLiteral("mkv"), QStringLiteral("mka"),
                                      QStringLiteral("mks"), QStringLiteral("mk3d")};
    // Only Matroska files proper (a "*.mk*" listing also finds backups and other files), no
    // result of an earlier join, and of one kind: the most frequent, on a tie the first's.
    QStringList list;
    for (const QString &f : files) {
        const QFileInfo fi(f);
        if (!kinds.contains(fi.suffix().toLower()) || !fi.isFile()
            || fi.completeBaseName().endsWith(QLatin1String("_Final"), Qt::CaseInsensitive))
            continue;
        list << fi.absoluteFilePath();
    }
    std::stable_sort(list.begin(), list.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    QString kind;
    qsizetype best = 0;
    for (const QString &f : list) {
        const QString k = QFileInfo(f).suffix().toLower();
        const qsizetype n = std::count_if(list.begin(), list.end(), [&](const QString &g) {
            return QFileInfo(g).suffix().toLower() == k;
        });
        if (n > best) {
            best = n;
            kind = k;
        }
    }
    list.removeIf([&](const QString &f) { return QFileInfo(f).suffix().toLower() != kind; });
    if (list.size() < 2) {
        errorText = LangDialogText(216);
        return false;
    }

    const QFileInfo first(list.first());
    const QString folder = PlanWithSlash(first.absolutePath());
    const QString output = folder + first.completeBaseName() + QStringLiteral("_Final") + Extension(first);
    const QString optionsFile = folder + kJoinOptionsFile;
    TAskedFiles asked;
    if (!ConfirmFiles({output, optionsFile, folder + QStringLiteral("mtxMKVmergeJoin")}, askOverwrite, errorText, asked))
        return false;

    TMTXOptionsFile options = NewOptionsFile();
    options.AddOption(QStringLiteral("--output"), output);
    for (int i = 0; i < list.size(); ++i) {
        options.AddOption(QStringLiteral("--no-chapters"));
        options.AddOption(QStringLiteral("--no-global-tags"));
        options.AddFile(list.at(i), i > 0);
    }
    if (QFileInfo(folder + kChaptersFile).isFile()) {
        options.AddOption(QStringLiteral("--chapters"), folder + kChaptersFile);
    } else if (QFileInfo(folder + QStringLiteral("chapters.txt")).isFile()) {
        options.AddOption(QStringLiteral("--chapters"), folder + QStringLiteral("chapters.txt"));
    } else {
        // One chapter per appended file.
        options.AddOption(QStringLiteral("--generate-chapters-name-template"), MTXChapNameTemplate());
        options.AddOption(QStringLiteral("--generate-chapters"), QStringLiteral("when-appending"));
    }
    if (!options.SaveToFile(optionsFile, errorText, asked.Over(optionsFile)))
        return false;
    if (!WriteMKVmergeScript(folder, true, QString(), QString(), &errorText))
        return false;
    outputPath = output;
    if (outputAsked)
        *outputAsked = asked.Over(output);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Runs

int RunMkvMergeOptions(const QString &optionsFile, const std::atomic<bool> *cancelToken,
                       const std::function<void(const QString &piece)> &onOutput, QString &errorText,
                       const TSaveOver &outputOver)
{
    errorText.clear();
    TMTX mtx;
    mtx.CancelToken = cancelToken;
    mtx.WriteOver = outputOver;
    // Written aside: a stopped, killed or failed run leaves no cut file and the user's file as it
    // was; the reason is mkvmerge's own, not the whole of what it wrote.
    const int code = mtx.MuxAside(optionsFile, onOutput);
    if (code < 0 || code >= 2)
        errorText = mtx.ErrorText;
    return code;
}

bool InsertEditionChapters(const TMultiMKV &job, const TMultiEdition &edition,
                           const std::atomic<bool> *cancelToken, const TConfirmUnguarded &confirmUnguarded,
                           QString &errorText)
{
    errorText.clear();
    TMTX mtx;
    mtx.CancelToken = cancelToken;
    mtx.ConfirmUnguarded = confirmUnguarded;
    if (mtx.SaveChapsTags(job.EditionOutputFile(edition), TMultiMKV::EditionChaptersFile(edition), QString()))
        return true;
    errorText = mtx.ErrorText.isEmpty() ? LangDialogText(63) + QStringLiteral(" mkvpropedit") : mtx.ErrorText;
    return false;
}
