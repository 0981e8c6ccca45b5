#include "TagsFileOps.h"

#include "base/Texts.h"
#include "model/MatroskaTags.h"
#include "model/MatroskaTagsXml.h"
#include "mktools/TagsEditorSettings.h"
#include "sources/MatroskaReader.h"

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

TTagsIntoMatroska SaveTagsIntoMatroskaFile(TMkTags *tags, const QString &file, bool keepXml, bool withStatistics,
                                           const TConfirmUnguarded &confirmUnguarded, const TSaveOver &over,
                                           const TSaveOver &keptOver)
{
    TTagsIntoMatroska r;
    if (!QFileInfo(file).isFile()) {
        r.Outcome = TTagsIntoMatroska::FileMissing;
        r.ErrorText = LangDialogText(11);
        return r;
    }
    if (keepXml)
        r.KeptXmlPath = KeptTagsXmlPath(file, TagsSettings.SaveToMKV_XMLName);
    TMTX runner;
    runner.ConfirmUnguarded = confirmUnguarded;
    runner.WriteOver = over;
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

    const bool written = runner.SaveChapsTags(file, QString(), path);
    // A temporary hand-over file goes with its folder: the message says what became of the
    // Matroska file, and a path nobody can find helps nobody.
    r.XmlPath = path == r.KeptXmlPath ? path : QString();
    if (!written) {
        r.Outcome = runner.Declined ? TTagsIntoMatroska::Declined : TTagsIntoMatroska::ToolError;
        r.ToolErrorType = runner.ErrorType;
        r.ErrorText = runner.ErrorText;
    }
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

TTagsSaveAllResult SaveAllTagsTabs(const QList<TTagsSaveAllItem> &items, bool keepXml,
                                   const TConfirmUnguarded &confirmUnguarded,
                                   const std::function<std::optional<TSaveOver>(int item)> &mayWrite)
{
    TTagsSaveAllResult result;
    auto fail = [&result](const QString &file, const QString &message) {
        result.Errors += file + QLatin1Char('\n') + message + QStringLiteral("\n\n");
    };
    // What the item's write may replace, as its question saw it.
    TSaveOver over;
    auto kept = [&](int i) {
        over = TSaveOver();
        const std::optional<TSaveOver> seen = mayWrite ? mayWrite(i) : std::optional<TSaveOver>(TSaveOver());
        if (seen) {
            over = *seen;
            return false;
        }
        fail(items.at(i).FileName, OwnText(QStringLiteral("Not saved; the file was left as it is.")));
        return true;
    };
    for (int i = 0; i < items.size(); ++i) {
        const TTagsSaveAllItem &item = items.at(i);
        const bool holdsTags = HoldsTagsToSave(item.Tags);
        if (item.HasFile && item.Changed && item.Tags && !holdsTags)
            fail(item.FileName, NoTagsToSaveText());
        if (!holdsTags || !item.HasFile)
            continue;
        const QString ext = LowerExtension(item.FileName);
        const bool matroska = ext == QLatin1String(".webm") || ext == QLatin1String(".mkv") || ext == QLatin1String(".mks")
                              || ext == QLatin1String(".mka") || ext == QLatin1String(".mk3d");
        if ((ext == QLatin1String(".xml") || matroska) && kept(i))
            continue;
        if (ext == QLatin1String(".xml")) {
            QString error;
            SaveTagsXml(item.Tags, error, item.FileName, over);
            if (error.isEmpty()) {
                ++result.Written;
                result.WrittenItems.append(i);
            } else
                fail(item.FileName, error);
        } else if (matroska) {
            const TTagsIntoMatroska r = SaveTagsIntoMatroskaFile(item.Tags, item.FileName, keepXml, false, confirmUnguarded, over);
            if (r.Outcome == TTagsIntoMatroska::Written) {
                ++result.Written;
                result.WrittenItems.append(i);
            } else
                fail(item.FileName, r.ErrorText);
        } else {
            // Bound to a file this pass does not write (.webmv, .webma, others): not saved.
            fail(item.FileName, LangDialogText(66));
        }
    }
    return result;
}
