/*
 * Saves tags trees to disk, either straight to an XML file or into a Matroska file by way of a
 * hand-over XML that a TMTX runner gives to mkvpropedit. The Matroska route has two halves sharing
 * one runner and one TTagsIntoMatroska: WriteTagsHandOver makes the XML, and RunTagsHandOver
 * follows only when that left a path. The save-all pass gives TSaveAllPass a turn function per
 * tab, which either finishes the tab at once or answers Running and reports later through a
 * callback that ends with Ended.
 */
#include "TagsFileOps.h"

#include "base/Texts.h"
#include "model/MatroskaTags.h"
#include "model/MatroskaTagsXml.h"
#include "mktools/TagsEditorSettings.h"
#include "sources/MatroskaReader.h"
#include "shell/SaveAllPass.h"
#include "sources/tools/ToolRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

// With the name "tags", /v/a.mkv gives /v/tags.xml, so the Matroska files of one folder share that
// path. Without a name it gives /v/a.mkv.tags.xml, which differs from file to file.
QString KeptTagsXmlPath(const QString &matroskaFile, const QString &xmlName)
{
    if (!xmlName.isEmpty())
        return QFileInfo(matroskaFile).absolutePath() + QLatin1Char('/') + xmlName + QStringLiteral(".xml");
    return matroskaFile + QStringLiteral(".tags.xml");
}

QString LowerExtension(const QString &fileName)
{
    // The folder is cut off first, so that a dot in a folder name is not taken for an extension:
    // "/a.b/film" gives an empty string, "/a.b/film.tags.XML" gives ".xml".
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
    // A tree without elements becomes null as well, so the caller takes the plain hand-over
    // instead of a merge with nothing.
    if (!reader.GetTags(*tags, false) || tags->Count() == 0)
        return nullptr;
    return tags;
}

} // namespace

// On success Outcome stays NotRun, as nothing has reached the Matroska file yet. The caller tells
// success by a non-empty handOver, which is cleared first so that a path from an earlier call
// cannot pass for a new one.
TTagsIntoMatroska WriteTagsHandOver(TMkTags *tags, const QString &file, const QString &keptXml, bool withStatistics,
                                    TMTX &runner, QString &handOver, const TSaveOver &keptOver)
{
    const bool keepXml = !keptXml.isEmpty();
    TTagsIntoMatroska r;
    handOver.clear();
    // Checked before any XML is written, so a missing file leaves no kept XML behind and
    // KeptXmlPath stays empty in the result. A folder of that name is refused too.
    if (!QFileInfo(file).isFile()) {
        r.Outcome = TTagsIntoMatroska::FileMissing;
        r.ErrorText = LangDialogText(11);
        return r;
    }
    // Has to be set before the writes below: userTags compares its path with this one to choose
    // what it may replace.
    r.KeptXmlPath = keptXml;
    // The hand-over file could not be written (mostly a full disk): the runner's text says so,
    // without a temporary name, and that the Matroska file was not touched.
    auto notWritten = [&r, &runner] {
        r.Outcome = TTagsIntoMatroska::XmlError;
        r.ErrorText = runner.ErrorText;
        return r;
    };
    // keptOver applies to the kept file alone; a temporary file is written with a default
    // TSaveOver.
    auto userTags = [&](const QString &path, QString &error) {
        SaveTagsXml(tags, error, path, path == r.KeptXmlPath ? keptOver : TSaveOver());
    };
    QString path;
    // stats is null when no statistics were asked for, and also when the file has none or cannot
    // be read; each of these cases ends in the plain branch.
    if (std::unique_ptr<TMkTags> stats = withStatistics ? statisticsSource(file) : nullptr) {
        // The kept file holds the user's tags alone; the statistics go only into the file.
        if (keepXml && runner.WriteHandOver(file, QString(), r.KeptXmlPath, userTags).isEmpty())
            return notWritten();
        path = runner.WriteHandOver(file, QStringLiteral("tags.xml"), QString(), [&](const QString &p, QString &error) {
            // error gets a non-empty text even when the tree gives no reason for its failure.
            if (!tags->SaveXmlWithStatisticsFrom(p, stats.get()))
                error = tags->ErrorText.isEmpty() ? QStringLiteral("XML") : tags->ErrorText;
        });
    } else {
        // Without statistics one file serves both purposes: the kept XML is itself the hand-over,
        // or a temporary one when nothing is kept.
        path = runner.WriteHandOver(file, QStringLiteral("tags.xml"), r.KeptXmlPath, userTags);
    }
    if (path.isEmpty())
        return notWritten();
    handOver = path;
    return r;
}

// Needs r as WriteTagsHandOver filled it, since KeptXmlPath decides whether the hand-over path may
// be shown. Afterwards Outcome is no longer NotRun.
void RunTagsHandOver(TMTX &runner, const QString &file, const QString &handOver, TTagsIntoMatroska &r)
{
    const bool written = runner.SaveChapsTags(file, QString(), handOver);
    // A temporary hand-over file goes with its folder: the message says what became of the
    // Matroska file, and a path nobody can find helps nobody.
    r.XmlPath = handOver == r.KeptXmlPath ? handOver : QString();
    if (!written) {
        // Declined is told apart from a tool failure because there the user's answer, not
        // mkvpropedit, ended the write. Type and text are copied for both, so the result can be
        // read without the runner.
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
    // Both fields must be set before RunTagsHandOver, which writes under their terms.
    runner.ConfirmUnguarded = confirmUnguarded;
    runner.WriteOver = over;
    QString handOver;
    const QString kept = keepXml ? KeptTagsXmlPath(file, TagsSettings.SaveToMKV_XMLName) : QString();
    TTagsIntoMatroska r = WriteTagsHandOver(tags, file, kept, withStatistics, runner, handOver, keptOver);
    // Without a hand-over, r already carries FileMissing or XmlError and goes back unchanged.
    if (!handOver.isEmpty())
        RunTagsHandOver(runner, file, handOver, r);
    return r;
}

QString NoTagsToSaveText() { return OwnText(QStringLiteral("Nothing was saved: the tab holds no tags.")); }

bool HoldsTagsToSave(const TMkTags *tags)
{
    // A null tree fails the loop condition at once and counts as holding nothing. With two "Tags"
    // elements holding 0 and 3 tags, the answer is true at i = 1.
    for (int i = 0; tags && i < tags->Count(); ++i)
        if (tags->GetTags(i)->Count() > 0)
            return true;
    return false;
}

namespace {
// One tab's turn of the save-all pass (TSaveAllPass): XML files directly, Matroska files through
// mkvpropedit run by run.
TSaveAllPass::TTurn saveTagsTab(const TTagsSaveAllItem &item, int i, bool keepXml, const TConfirmUnguarded &confirmUnguarded,
                                const TTagsMayWrite &mayWrite, const TTagsWriteRun &run,
                                const std::shared_ptr<TSaveAllPass> &pass)
{
    const bool holdsTags = HoldsTagsToSave(item.Tags);
    // Only an emptied tab that changed is reported; one without a tree, without a file or without
    // changes is passed over silently.
    if (item.HasFile && item.Changed && item.Tags && !holdsTags)
        pass->NotSaved(item.FileName, NoTagsToSaveText());
    if (!holdsTags || !item.HasFile)
        return TSaveAllPass::Done;
    const QString ext = LowerExtension(item.FileName);
    // Narrower than IsMatroskaTagsTarget, which also accepts .webmv and .webma.
    const bool matroska = ext == QLatin1String(".webm") || ext == QLatin1String(".mkv") || ext == QLatin1String(".mks")
                          || ext == QLatin1String(".mka") || ext == QLatin1String(".mk3d");
    if (ext != QLatin1String(".xml") && !matroska) {
        // Bound to a file this pass does not write (.webmv, .webma, others): not saved.
        pass->NotSaved(item.FileName, LangDialogText(66));
        return TSaveAllPass::Done;
    }
    // What the write may replace, as its question saw it; none: the user kept the file.
    const std::optional<TSaveOver> over = mayWrite ? mayWrite(i) : std::optional<TSaveOver>(TSaveOver());
    // An unset mayWrite counts as consent with a default TSaveOver, so only a real refusal gets
    // here.
    if (!over) {
        pass->NotSaved(item.FileName, OwnText(QStringLiteral("Not saved; the file was left as it is.")));
        return TSaveAllPass::Done;
    }
    if (!matroska) {
        QString error;
        SaveTagsXml(item.Tags, error, item.FileName, *over);
        // An empty error text is the only sign that the XML was written.
        if (error.isEmpty())
            pass->Wrote(i);
        else
            pass->NotSaved(item.FileName, error);
        return TSaveAllPass::Done;
    }
    // Shared, because the write may run after this function has returned; the closures keep the
    // runner alive.
    auto runner = std::make_shared<TMTX>();
    runner->ConfirmUnguarded = confirmUnguarded;
    runner->WriteOver = *over;
    // The run writes the hand-over from a copy of the tab's tags as they are now.
    std::shared_ptr<TMkTags> copy = item.Tags->Clone();
    const QString file = item.FileName;
    const QString kept = keepXml ? KeptTagsXmlPath(file, TagsSettings.SaveToMKV_XMLName) : QString();
    // Filled by write and read by then. It starts as NotRun, so a write that is never called is
    // recognised by the untouched outcome.
    auto r = std::make_shared<TTagsIntoMatroska>();
    // Captures by value and leaves item out, as the closure can outlive this call and may run on
    // another thread.
    auto write = [runner, r, file, copy, kept] {
        QString handOver;
        *r = WriteTagsHandOver(copy.get(), file, kept, false, *runner, handOver);
        if (!handOver.isEmpty())
            RunTagsHandOver(*runner, file, handOver, *r);
    };
    // Reports the tab first and calls Ended last, on every path, because the pass waits for Ended
    // after a turn that answered Running.
    auto then = [pass, r, file, i](bool stopped) {
        if (r->Outcome == TTagsIntoMatroska::Written) {
            pass->Wrote(i);
        } else if (r->Outcome == TTagsIntoMatroska::NotRun) {
            // Never started (a run took the file meanwhile) or stopped before it began: the tab
            // stays unsaved and is named.
            const QString busy = ToolRuns().Refusal({file});
            pass->NotSaved(file, busy.isEmpty() ? OwnText(QStringLiteral("Not saved; the file was left as it is.")) : busy);
        } else {
            pass->NotSaved(file, r->ErrorText);
        }
        pass->Ended(stopped);
    };
    // Without a run function both steps happen right here, so the pass hears Ended before it gets
    // Running back.
    if (run) {
        run(file, runner, std::move(write), std::move(then));
    } else {
        write();
        then(false);
    }
    return TSaveAllPass::Running;
}
} // namespace

void SaveAllTagsTabsThen(const QList<TTagsSaveAllItem> &items, bool keepXml, const TConfirmUnguarded &confirmUnguarded,
                         const TTagsMayWrite &mayWrite, const TTagsWriteRun &run,
                         std::function<void(const TTagsSaveAllResult &result)> done)
{
    QList<TSaveAllPass::TTab> tabs;
    // Same order as items, so the position the pass hands back fits both lists.
    for (const TTagsSaveAllItem &item : items)
        tabs.append({item.FileName, item.HasFile, item.Changed, item.Present});
    TSaveAllPass::Run(
        tabs,
        [items, keepXml, confirmUnguarded, mayWrite, run](int i, const std::shared_ptr<TSaveAllPass> &pass) {
            return saveTagsTab(items.at(i), i, keepXml, confirmUnguarded, mayWrite, run, pass);
        },
        [done = std::move(done)](const TSaveAllPass &pass) {
            TTagsSaveAllResult result;
            result.WrittenItems = pass.Written();
            result.Written = int(result.WrittenItems.size());
            result.Errors = pass.Report();
            if (done)
                done(result);
        });
}

// Relies on the pass ending within this call: the empty run makes the Matroska writes happen
// inline, and result is captured by reference.
TTagsSaveAllResult SaveAllTagsTabs(const QList<TTagsSaveAllItem> &items, bool keepXml,
                                   const TConfirmUnguarded &confirmUnguarded, const TTagsMayWrite &mayWrite)
{
    TTagsSaveAllResult result;
    SaveAllTagsTabsThen(items, keepXml, confirmUnguarded, mayWrite, {},
                        [&result](const TTagsSaveAllResult &r) { result = r; });
    return result;
}
