// Chapters and tags a reader refuses change nothing of what the window holds: appended to the
// current tab or opened in a new one, through the built-in reader or mkvextract, from Matroska
// files or XML, the editors' tabs stay as they were and the refusal is said.
#include "ProgramRunner.h"

#include "common/DamagedMatroska.h"
#include "common/TestSupport.h"
#include "editors/EditorsInterface.h"
#include "mktools/MkToolsInterface.h"
#include "model/MatroskaChapters.h"
#include "model/MatroskaChaptersXml.h"
#include "model/MatroskaTags.h"
#include "model/MatroskaTagsXml.h"
#include "shell/FeatureServices.h"
#include "shell/LoadSystemInterface.h"
#include "shell/MessageDialogs.h"
#include "shell/MorvaneBase.h"
#include "shell/StatusBar.h"
#include "shell/ui/MainWindow.h"
#include "sources/LoadSystem.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using damagedmkv::TDamaged;
using damagedmkv::TRefused;

struct TRefusedDialogs : IDialogs
{
    QStringList Messages;
    int QuestionDlg(const QString &, const QString &message, TMsgDlgType, const QList<TDialogButton> &) override
    {
        Messages << message;
        return mrOk;
    }
};

// Every tab of the tags editor as a save would write it.
QStringList TagsState()
{
    QStringList out;
    IMT_Tags *tags = Features().MT_Tags;
    for (int i = 0; i < tags->EditorTabCount(); ++i) {
        QString text;
        EXPECT_TRUE(SaveTagsXmlText(tags->TagsTabTags(i), text));
        out << tags->EditorTabCaption(i) + QLatin1Char('\n') + text;
    }
    return out;
}

// The same of both editors.
QStringList EditorsState()
{
    QStringList out;
    IMatroska *matroska = Features().Matroska;
    for (int i = 0; i < matroska->EditorTabCount(); ++i) {
        QString text;
        EXPECT_TRUE(SaveChaptersXmlText(*matroska->MatroskaTabChapters(i), text));
        out << matroska->EditorTabCaption(i) + QLatin1Char('\n') + text;
    }
    return out + TagsState();
}

int SimpleTagCount(const TMkTags &tags)
{
    int n = 0;
    std::function<void(const TSimpleTagClass *)> count = [&](const TSimpleTagClass *s) {
        ++n;
        for (int c = 0; c < s->Count(); ++c)
            count(s->GetChild(c));
    };
    for (int s = 0; s < tags.Count(); ++s)
        for (int t = 0; t < tags.GetTags(s)->Count(); ++t)
            for (int k = 1; k < tags.GetTags(s)->GetTag(t)->Count(); ++k)
                count(tags.GetTags(s)->GetTag(t)->GetSimpleTag(k));
    return n;
}

} // namespace

TEST(RefusedReadsWindow, RefusedChaptersAndTagsLeaveEveryTabAsItWas)
{
    REQUIRE_TOOL("mkvmerge");
    REQUIRE_TOOL("mkvextract");
    REQUIRE_TOOL("ffmpeg");
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    const QString dir = testsupport::makeTempDir(QStringLiteral("refused-window"));
    const QString sound = damagedmkv::SoundContent(dir, QStringLiteral("sound.mkv"));
    ASSERT_FALSE(sound.isEmpty());
    // What mkvextract makes of a too deep file, as a user's XML file.
    const QString deepTagsMkv = damagedmkv::RefusedContent(dir, QStringLiteral("deep-tags.mkv"), TDamaged::Tags,
                                                           TRefused::DeepNesting);
    const QString deepChaptersMkv = damagedmkv::RefusedContent(dir, QStringLiteral("deep-chapters.mkv"),
                                                               TDamaged::Chapters, TRefused::DeepNesting);
    ASSERT_FALSE(deepTagsMkv.isEmpty());
    ASSERT_FALSE(deepChaptersMkv.isEmpty());
    const QString deepTagsXml = dir + QStringLiteral("/deep-tags.xml");
    const QString deepChaptersXml = dir + QStringLiteral("/deep-chapters.xml");
    ASSERT_EQ(testsupport::runTool(QStringLiteral("mkvextract"), {deepTagsMkv, QStringLiteral("tags"), deepTagsXml}), 0);
    ASSERT_EQ(testsupport::runTool(QStringLiteral("mkvextract"), {deepChaptersMkv, QStringLiteral("chapters"), deepChaptersXml}), 0);
    // Elements mkvmerge refuses where they stand.
    const QString foreignChaptersXml = dir + QStringLiteral("/foreign-element.xml");
    ASSERT_TRUE(testsupport::writeFile(foreignChaptersXml,
                                       "<?xml version=\"1.0\"?>\n<Chapters>\n<Foo><ChapterAtom><ChapterTimeStart>00:00:01.000"
                                       "</ChapterTimeStart></ChapterAtom></Foo>\n<EditionEntry><ChapterAtom><ChapterTimeStart>"
                                       "00:00:02.000</ChapterTimeStart></ChapterAtom></EditionEntry>\n</Chapters>\n"));
    const QString twoNamesTagsXml = dir + QStringLiteral("/two-names.xml");
    ASSERT_TRUE(testsupport::writeFile(twoNamesTagsXml,
                                       "<?xml version=\"1.0\"?>\n<Tags>\n<Tag><Targets><TargetTypeValue>50</TargetTypeValue>"
                                       "</Targets>\n<Simple><Name>TITLE</Name><TagName>ARTIST</TagName><String>x</String>"
                                       "</Simple></Tag>\n</Tags>\n"));
    const struct
    {
        const char *Name;
        bool Tags;
        QString File;
        bool ExtractReads; // mkvextract reads it (without the damaged string): no refusal there
    } files[] = {
        {"chapters nested too deep", false, deepChaptersMkv, false},
        {"ChapString longer than its display", false,
         damagedmkv::RefusedContent(dir, QStringLiteral("long-chapstring.mkv"), TDamaged::Chapters, TRefused::OversizedString),
         true},
        {"simple tags nested too deep", true, deepTagsMkv, false},
        // mkvextract writes the simple tag without its string, which mkvmerge refuses (it needs a
        // String or a Binary): refused there too.
        {"TagString longer than its simple tag", true,
         damagedmkv::RefusedContent(dir, QStringLiteral("long-tagstring.mkv"), TDamaged::Tags, TRefused::OversizedString),
         false},
        {"chapters XML nested too deep", false, deepChaptersXml, false},
        {"tags XML nested too deep", true, deepTagsXml, false},
        {"chapters XML with an element mkvmerge refuses", false, foreignChaptersXml, false},
        {"tags XML with a name twice", true, twoNamesTagsXml, false},
    };
    apptest::runProgram(config.path(), [&](TFrm_mrv &w) {
        w.resize(1400, 950);
        w.show();
        TRefusedDialogs dialogs;
        IDialogs *windowDialogs = Dialogs();
        SetDialogs(&dialogs);
        ILoadSystem *loads = Features().LoadSystem;
        IMatroska *matroska = Features().Matroska;
        IMT_Tags *tags = Features().MT_Tags;
        ASSERT_TRUE(loads && matroska && tags && ::LoadSystem);

        // The sound file open in both editors: one tab each, the tags 1 set of 2 simple tags.
        matroska->ActivateEditor();
        loads->LoadSingleFile(sound);
        ASSERT_TRUE(apptest::waitForFileLoad());
        tags->ActivateEditor();
        loads->LoadSingleTagsFile(sound);
        ASSERT_TRUE(apptest::waitForFileLoad());
        ASSERT_TRUE(dialogs.Messages.isEmpty()) << dialogs.Messages.join('\n').toStdString();
        ASSERT_GE(matroska->EditorTabCount(), 1);
        ASSERT_GE(tags->EditorTabCount(), 1);
        const TMkTags *open = tags->TagsTabTags(tags->CurrentEditorTab());
        ASSERT_EQ(open->Count(), 1);
        ASSERT_EQ(SimpleTagCount(*open), 2);

        for (const auto &f : files) {
            ASSERT_FALSE(f.File.isEmpty()) << f.Name;
            for (const bool parser : {true, false}) {
                const bool xml = f.File.endsWith(QLatin1String(".xml"));
                if (xml && !parser)
                    continue; // no reader of Matroska files takes part
                for (const bool append : {true, false}) {
                    SCOPED_TRACE(std::string(f.Name) + (xml ? "" : parser ? ", built-in reader" : ", mkvextract")
                                 + (append ? ", appended" : ", opened"));
                    ::LoadSystem->UseMatroskaParser = parser;
                    const QStringList before = EditorsState();
                    dialogs.Messages.clear();
                    if (f.Tags) {
                        tags->ActivateEditor();
                        loads->LoadTags({f.File}, append);
                    } else {
                        matroska->ActivateEditor();
                        loads->LoadFiles({f.File}, append);
                    }
                    ASSERT_TRUE(apptest::waitForFileLoad());
                    if (!parser && f.ExtractReads) {
                        // mkvextract reads such a file: taken as it reads it.
                        EXPECT_TRUE(dialogs.Messages.isEmpty()) << dialogs.Messages.join('\n').toStdString();
                        EXPECT_NE(EditorsState(), before);
                        continue;
                    }
                    ASSERT_EQ(dialogs.Messages.size(), 1);
                    EXPECT_TRUE(dialogs.Messages[0].contains(QFileInfo(f.File).fileName()))
                        << dialogs.Messages[0].toStdString();
                    EXPECT_EQ(EditorsState(), before);
                }
            }
        }

        // The Matroska editor opens a file's tags with its chapters: tags refused there leave the
        // tags editor as it was, and the status line says why beside the chapters loaded.
        for (const bool parser : {true, false}) {
            SCOPED_TRACE(parser ? "tags beside chapters, built-in reader" : "tags beside chapters, mkvextract");
            ::LoadSystem->UseMatroskaParser = parser;
            // Each reader a file of its own: a second load of one file shows the first one's tab.
            const QString file = parser ? deepTagsMkv : dir + QStringLiteral("/deep-tags-extracted.mkv");
            ASSERT_TRUE(parser || QFile::copy(deepTagsMkv, file));
            const QStringList before = TagsState();
            const int chapterTabs = matroska->EditorTabCount();
            dialogs.Messages.clear();
            matroska->ActivateEditor();
            loads->LoadFiles({file}, false);
            ASSERT_TRUE(apptest::waitForFileLoad());
            EXPECT_TRUE(dialogs.Messages.isEmpty()) << dialogs.Messages.join('\n').toStdString();
            EXPECT_EQ(matroska->EditorTabCount(), chapterTabs + 1);
            EXPECT_EQ(TagsState(), before);
            EXPECT_TRUE(StatusText().contains(QFileInfo(file).fileName() + QStringLiteral(": ")))
                << StatusText().toStdString();
            EXPECT_EQ(StatusColor(), StatusColorWarning);
        }

        // A tab read again from its file, which can no longer be read, keeps what it showed.
        ::LoadSystem->UseMatroskaParser = true;
        const QString copy = dir + QStringLiteral("/reloaded.mkv");
        ASSERT_TRUE(QFile::copy(sound, copy));
        tags->ActivateEditor();
        loads->LoadSingleTagsFile(copy);
        ASSERT_TRUE(apptest::waitForFileLoad());
        ASSERT_TRUE(QFile::remove(copy));
        ASSERT_TRUE(QFile::copy(deepTagsMkv, copy));
        const QStringList before = EditorsState();
        dialogs.Messages.clear();
        tags->ReloadFile();
        ASSERT_TRUE(apptest::waitForFileLoad());
        EXPECT_EQ(dialogs.Messages.size(), 1);
        EXPECT_EQ(EditorsState(), before);
        EXPECT_FALSE(tags->EditorTabChanged(tags->CurrentEditorTab()));

        // The same for chapters XML in the Matroska editor.
        const QString xmlCopy = dir + QStringLiteral("/reloaded.xml");
        ASSERT_TRUE(testsupport::writeFile(xmlCopy, damagedmkv::OneTwoChapters));
        matroska->ActivateEditor();
        loads->LoadSingleFile(xmlCopy);
        ASSERT_TRUE(apptest::waitForFileLoad());
        ASSERT_TRUE(testsupport::writeFile(xmlCopy, testsupport::readFile(deepChaptersXml)));
        const QStringList beforeChapters = EditorsState();
        dialogs.Messages.clear();
        matroska->ReloadFile();
        ASSERT_TRUE(apptest::waitForFileLoad());
        EXPECT_EQ(dialogs.Messages.size(), 1);
        EXPECT_EQ(EditorsState(), beforeChapters);
        EXPECT_FALSE(matroska->EditorTabChanged(matroska->CurrentEditorTab()));

        // And for a text list in the Matroska editor, whose reload goes through the loader alone:
        // a file that no longer holds a list, or holds a cut one.
        const QString listCopy = dir + QStringLiteral("/reloaded.txt");
        for (const char *now : {"no chapters here\n", "CHAPTER01=00:00:01.000\n", ""}) {
            SCOPED_TRACE(now);
            ASSERT_TRUE(testsupport::writeFile(listCopy, "CHAPTER01=00:00:00.000\nCHAPTER01NAME=One\n"
                                                         "CHAPTER02=00:00:01.000\nCHAPTER02NAME=Two\n"));
            matroska->ActivateEditor();
            loads->LoadSingleFile(listCopy);
            ASSERT_TRUE(apptest::waitForFileLoad());
            ASSERT_TRUE(matroska->EditorTabCaption(matroska->CurrentEditorTab()).contains(QStringLiteral("reloaded")));
            ASSERT_TRUE(testsupport::writeFile(listCopy, now));
            const QStringList beforeList = EditorsState();
            matroska->ReloadFile();
            ASSERT_TRUE(apptest::waitForFileLoad());
            EXPECT_EQ(EditorsState(), beforeList);
            EXPECT_FALSE(matroska->EditorTabChanged(matroska->CurrentEditorTab()));
        }

        SetDialogs(windowDialogs);
    });
}
