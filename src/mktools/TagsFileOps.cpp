#include "TagsFileOps.h"

#include "base/Texts.h"
#include "model/MatroskaTags.h"
#include "model/MatroskaTagsXml.h"
#include "mktools/TagsEditorSettings.h"
#include "sources/MatroskaReader.h"
#include "sources/tools/ToolRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

QString KeptTagsXmlPath(const QString &matroskaFile, const QString &xmlName)
{
    if (!xmlName.isEmpty())
        return QFileInfo(matroskaFile).absolutePath() + QLatin1Char('/') + xmlName + QStringLiteral(".xml");
    return matroskaFile + QStringLiteral(".tags.xml");
}

QString LowerExtension(const QString &fileName)
{
    const QString name = QFileInfo(fileName).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot).toLower();
}

bool IsMatroskaTagsTarget(const QString &fileName)
{
    static const QStringList exts = {".webmv", ".webma", ".webm", ".mkv", ".mks", ".mka", ".mk3d"};
    return exts.contains(LowerExtension(fileName));
}

namespace {

// The file's own tags, none when it has none or cannot be read.
std::unique_ptr<TMkTags> statisticsSource(const QString &file)
{
    TMatroska_Parser reader(file, {mptTags});
    if (!reader.SegmentFound || !reader.TagsFound)
        return nullptr;
    auto tags = std::make_unique<TMkTags>();
    if (!reader.GetTags(*tags, false) || tags->Count() == 0)
        return nullptr;
    return tags;
}

} // namespace

TTagsIntoMatroska WriteTagsHandOver(TMkTags *tags, const QString &file, bool keepXml, bool withStatistics, TMTX &runner,
                                    QString &handOver, const TSaveOver &keptOver)
{
    TTagsIntoMatroska r;
    handOver.clear();
    if (!QFileInfo(file).isFile()) {
        r.Outcome = TTagsIntoMatroska::FileMissing;
        r.ErrorText = LangDialogText(11);
        return r;
    }
    if (keepXml)
        r.KeptXmlPath = KeptTagsXmlPath(file, TagsSettings.SaveToMKV_XMLName);
    // The hand-over file could not be written (mostly a full disk): the runner's text says so,
    // without a temporary name, and that the Matroska file was not touched.
    auto notWritten = [&r, &runner] {
        r.Outcome = TTagsIntoMatroska::XmlError;
        r.ErrorText = runner.ErrorText;
        return r;
    };
    auto userTags = [&](const QString &path, QString &error) {
        SaveTagsXml(tags, error, path, path == r.KeptXmlPath ? keptOver : TSaveOver());
    };
    QString path;
    if (std::unique_ptr<TMkTags> stats = withStatistics ? statisticsSource(file) : nullptr) {
        // The kept file holds the user's tags alone; the statistics go only into the file.
        if (keepXml && runner.WriteHandOver(file, QString(), r.KeptXmlPath, userTags).isEmpty())
            return notWritten();
        path = runner.WriteHandOver(file, QStringLiteral("tags.xml"), QString(), [&](const QString &p, QString &error) {
            if (!tags->SaveXmlWithStatisticsFrom(p, stats.get()))
                error = tags->ErrorText.isEmpty() ? QStringLiteral("XML") : tags->ErrorText;
        });
    } else {
        path = runner.WriteHandOver(file, QStringLiteral("tags.xml"), r.KeptXmlPath, userTags);
    }
    if (path.isEmpty())
        return notWritten();
    handOver = path;
    return r;
}

void RunTagsHandOver(TMTX &runner, const QString &file, const QString &handOver, TTagsIntoMatroska &r)
{
    const bool written = runner.SaveChapsTags(file, QString(), handOver);
    // A temporary hand-over file goes with its folder: the message says what became of the
    // Matroska file, and a path nobody can find helps nobody.
    r.XmlPath = handOver == r.KeptXmlPath ? handOver : QString();
    if (!written) {
        r.Outcome = runner.Declined ? TTagsIntoMatroska::Declined : TTagsIntoMatroska::ToolError;
        r.ToolErrorType = runner.ErrorType;
        r.ErrorText = runner.ErrorText;
    } else {
        r.Outcome = TTagsIntoMatroska::Written;
    }
}

TTagsIntoMatroska SaveTagsIntoMatroskaFile(TMkTags *tags, const QString &file, bool keepXml, bool withStatistics,
                                           const TConfirmUnguarded &confirmUnguarded, const TSaveOver &over,
                                           const TSaveOver &keptOver)
{
    TMTX runner;
    runner.ConfirmUnguarded = confirmUnguarded;
    runner.WriteOver = over;
    QString handOver;
    TTagsIntoMatroska r = WriteTagsHandOver(tags, file, keepXml, withStatistics, runner, handOver, keptOver);
    if (!handOver.isEmpty())
        RunTagsHandOver(runner, file, handOver, r);
    return r;
}

QString NoTagsToSaveText() { return OwnText(QStringLiteral("Nothing was saved: the tab holds no tags.")); }

bool HoldsTagsToSave(const TMkTags *tags)
{
    for (int i = 0; tags && i < tags->Count(); ++i)
        if (tags->GetTags(i)->Count() > 0)
            return true;
    return false;
}

namespace {
// The save-all pass, from item Next on; it waits while a Matroska write runs.
struct TTagsSaveAllPass
{
    QList<TTagsSaveAllItem> Items;
    bool KeepXml = false;
    TConfirmUnguarded ConfirmUnguarded;
    TTagsMayWrite MayWrite;
    TTagsWriteRun Run;
    std::function<void(const TTagsSaveAllResult &)> Done;
    TTagsSaveAllResult Result;
    int Next = 0;
    // A write was stopped: the pass writes nothing more and names each changed tab it skips.
    bool Stopped = false;
    // What the item's write may replace, as its question saw it.
    TSaveOver Over;

    void Fail(const QString &file, const QString &message)
    {
        Result.Errors += file + QLatin1Char('\n') + message + QStringLiteral("\n\n");
    }
};

void saveAllTagsFrom(const std::shared_ptr<TTagsSaveAllPass> &pass)
{
    TTagsSaveAllPass &p = *pass;
    auto kept = [&p](int i) {
        p.Over = TSaveOver();
        const std::optional<TSaveOver> seen = p.MayWrite ? p.MayWrite(i) : std::optional<TSaveOver>(TSaveOver());
        if (seen) {
            p.Over = *seen;
            return false;
        }
        p.Fail(p.Items.at(i).FileName, OwnText(QStringLiteral("Not saved; the file was left as it is.")));
        return true;
    };
    while (p.Next < p.Items.size()) {
        const int i = p.Next++;
        const TTagsSaveAllItem &item = p.Items.at(i);
        // A tab closed while an earlier write ran has nothing left to save.
        if (item.Present && !item.Present())
            continue;
        if (p.Stopped) {
            if (item.HasFile && item.Changed)
                p.Fail(item.FileName, OwnText(QStringLiteral("Stopped before this tab was saved; its file is as it was.")));
            continue;
        }
        const bool holdsTags = HoldsTagsToSave(item.Tags);
        if (item.HasFile && item.Changed && item.Tags && !holdsTags)
            p.Fail(item.FileName, NoTagsToSaveText());
        if (!holdsTags || !item.HasFile)
            continue;
        const QString ext = LowerExtension(item.FileName);
        const bool matroska = ext == QLatin1String(".webm") || ext == QLatin1String(".mkv") || ext == QLatin1String(".mks")
                              || ext == QLatin1String(".mka") || ext == QLatin1String(".mk3d");
        if ((ext == QLatin1String(".xml") || matroska) && kept(i))
            continue;
        if (ext == QLatin1String(".xml")) {
            QString error;
            SaveTagsXml(item.Tags, error, item.FileName, p.Over);
            if (error.isEmpty()) {
                ++p.Result.Written;
                p.Result.WrittenItems.append(i);
            } else
                p.Fail(item.FileName, error);
        } else if (matroska) {
            auto runner = std::make_shared<TMTX>();
            runner->ConfirmUnguarded = p.ConfirmUnguarded;
            runner->WriteOver = p.Over;
            QString handOver;
            auto r = std::make_shared<TTagsIntoMatroska>(
                WriteTagsHandOver(item.Tags, item.FileName, p.KeepXml, false, *runner, handOver));
            if (handOver.isEmpty()) {
                p.Fail(item.FileName, r->ErrorText);
                continue;
            }
            const QString file = item.FileName;
            auto write = [runner, r, file, handOver] { RunTagsHandOver(*runner, file, handOver, *r); };
            auto then = [pass, r, file, i](bool stopped) {
                if (r->Outcome == TTagsIntoMatroska::Written) {
                    ++pass->Result.Written;
                    pass->Result.WrittenItems.append(i);
                } else if (r->Outcome == TTagsIntoMatroska::NotRun) {
                    // Never started (a run took the file meanwhile) or stopped before it began:
                    // the tab stays unsaved and is named.
                    const QString busy = ToolRuns().Refusal({file});
                    pass->Fail(file, busy.isEmpty() ? OwnText(QStringLiteral("Not saved; the file was left as it is.")) : busy);
                } else
                    pass->Fail(file, r->ErrorText);
                // A stop ends the pass: the tabs after it are not written.
                if (stopped)
                    pass->Stopped = true;
                saveAllTagsFrom(pass);
            };
            if (p.Run) {
                p.Run(file, runner, std::move(write), std::move(then));
            } else {
                write();
                then(false);
            }
            return;
        } else {
            // Bound to a file this pass does not write (.webmv, .webma, others): not saved.
            p.Fail(item.FileName, LangDialogText(66));
        }
    }
    if (p.Done) {
        // Once: the pass may be held by a write that is still winding down.
        auto done = std::move(p.Done);
        p.Done = nullptr;
        done(p.Result);
    }
}
} // namespace

void SaveAllTagsTabsThen(const QList<TTagsSaveAllItem> &items, bool keepXml, const TConfirmUnguarded &confirmUnguarded,
                         const TTagsMayWrite &mayWrite, const TTagsWriteRun &run,
                         std::function<void(const TTagsSaveAllResult &result)> done)
{
    auto pass = std::make_shared<TTagsSaveAllPass>();
    pass->Items = items;
    pass->KeepXml = keepXml;
    pass->ConfirmUnguarded = confirmUnguarded;
    pass->MayWrite = mayWrite;
    pass->Run = run;
    pass->Done = std::move(done);
    saveAllTagsFrom(pass);
}

TTagsSaveAllResult SaveAllTagsTabs(const QList<TTagsSaveAllItem> &items, bool keepXml,
                                   const TConfirmUnguarded &confirmUnguarded, const TTagsMayWrite &mayWrite)
{
    TTagsSaveAllResult result;
    SaveAllTagsTabsThen(items, keepXml, confirmUnguarded, mayWrite, {},
                        [&result](const TTagsSaveAllResult &r) { result = r; });
    return result;
}
