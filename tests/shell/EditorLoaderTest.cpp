// Loads into the editors, seen through fake editors that record what they receive.
#include "common/TestSupport.h"
#include "common/XmlDeclarationForms.h"
#include "common/ToolsTestMedia.h"
#include "disc2mkv/Disc2mkvInterface.h"
#include "editors/EditorsInterface.h"
#include "mktools/MkToolsInterface.h"
#include "base/TextFiles.h"
#include "base/Texts.h"
#include "base/XmlGuard.h"
#include "model/ChapterLimits.h"
#include "model/MatroskaChapters.h"
#include "model/MatroskaChaptersXml.h"
#include "settings/SettingsInterface.h"
#include "shell/EditorLoader.h"
#include "shell/FeatureServices.h"
#include "shell/FileDialogs.h"
#include "shell/MessageDialogs.h"
#include "shell/MorvaneBase.h"
#include "shell/StatusBar.h"
#include "shell/OpenFiles.h"
#include "sources/TabStamp.h"
#include "sources/MatroskaReader.h"
#include "sources/SourceFps.h"
#include "sources/tools/MKVToolNix.h"

#include <QDir>
#include <QDomDocument>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <sys/stat.h>

using testsupport::makeTempDir;
using testsupport::writeFile;

namespace {

// What an editor received: the call, the append flag and the chapters as "time name" lines.
struct TReceived
{
    // The label a fake records, which is not always its method's name: both ways of loading
    // chapters XML record "LoadChaptersXml", and the converter's LoadChapters records
    // "ConverterLoad".
    QString Call;
    bool Append = false;
    // Also used for other lists, such as the file names handed to the disc panel or the tool names
    // to be located.
    QStringList Chapters;
    // Depends on the call: a file name, a duration, a list title or flags written as digits.
    QString Extra;
};
// Shared by the fakes, so that the order of calls across several editors can be checked. Tests
// clear it between loads.
QList<TReceived> g_received;

// Start times are in nanoseconds, so a chapter named Main at one minute becomes "60000000000
// Main".
QStringList Lines(const TSimpleChaps &list)
{
    QStringList out;
    for (int i = 0; i < list.Count(); ++i)
        out << QStringLiteral("%1 %2").arg(list.GetChapter(i)->StartNs).arg(list.GetChapter(i)->Name1);
    return out;
}

// Flattens the editions into one list in their order. Just the atoms directly under an edition are
// visited, and of their names the first display counts. An atom without a display leaves an empty
// name after the space.
QStringList Lines(const TMkChapters &tree)
{
    QStringList out;
    for (const TEditionEntry *e : tree.Editions)
        for (const TChapterAtom *a : e->Atoms)
            out << QStringLiteral("%1 %2").arg(a->Start).arg(a->Displays.IsEmpty() ? QString() : a->Displays.At(0)->ChapterString);
    return out;
}

// The single way into the record, with defaults for the calls that carry no chapters or further
// detail.
void Record(const QString &call, bool append, const QStringList &chapters = {}, const QString &extra = {})
{
    g_received.append({call, append, chapters, extra});
}

// One file, one tab: the tabs of a fake editor, each holding one file in the record of open
// files; an open of one of them shows it, which is noted.
struct TFakeTabs
{
    // Each hold is tied to one editor, so a file held in a Matroska tab still counts as not open
    // for the OGG editor.
    const IChapterEditor *Editor;
    QString Call;
    std::vector<std::unique_ptr<TTabFile>> Holds;
    // Assigning a list of paths replaces the open tabs, which lets a test write "matroska.open =
    // {xml}".
    TFakeTabs &operator=(const QStringList &files)
    {
        // The old holds are destroyed before new ones are made, so a file that appears in both
        // lists is not held twice at the same time.
        Holds.clear();
        for (const QString &file : files) {
            Holds.push_back(std::make_unique<TTabFile>(Editor, nullptr));
            // The hold gets its file here; until this call it stands for no file.
            Holds.back()->Read(file);
        }
        return *this;
    }
    // Records the bare file name under the label of the editor concerned, as MatroskaShowTab or
    // OGGShowTab.
    void Show(const TTabFile &hold) const { Record(Call, false, {}, QFileInfo(hold.File()).fileName()); }
};

// Replaces the tabs but uses the real chapter readers, so error texts, notes and chapter lists are
// those the program would produce.
struct LoaderMatroska : IMatroska
{
    void LoadChaptersXml(QString &errorText, const QString &fileName, bool append, QDomDocument *document,
                         qint64 duration) override
    {
        // Emptied first, so a message from an earlier load cannot be taken for one of this load.
        errorText.clear();
        TMkChapters tree;
        // Without a document the editor reads the file itself.
        ::LoadChaptersXml(tree, errorText, fileName, false,
                          document ? std::make_unique<QDomDocument>(*document) : nullptr);
        // Kept for LastLoadNotes, from which the notes reach the status line and the box.
        m_notes = tree.LoadNotes;
        // Recorded even when errorText has been filled. A test that finds no record therefore
        // proves that the editor was not called, and not merely that reading failed.
        Record(QStringLiteral("LoadChaptersXml"), append, Lines(tree), QString::number(duration));
    }
    // Receives chapters that have been read already, with the failure text of that reading. It
    // records the same label as LoadChaptersXml, so the tests don't depend on which of the two is
    // used.
    void LoadReadChaptersXml(QString &errorText, const QString &, bool append, TMkChapters &read, const QString &failure,
                             qint64 duration) override
    {
        TMkChapters tree;
        ::LoadReadChaptersXml(tree, errorText, read, failure, false);
        m_notes = tree.LoadNotes;
        Record(QStringLiteral("LoadChaptersXml"), append, Lines(tree), QString::number(duration));
    }
    QStringList LastLoadNotes() const override { return m_notes; }
    QStringList m_notes;
    // Pulls the chapters out of the parser at once, so the record holds plain text and nothing
    // that refers to the parser. It reports success even for an empty list.
    bool LoadChaptersFromParser(TMatroska_Parser *parser, bool append, qint64 duration, const QString &fileName) override
    {
        TMkChapters tree;
        parser->GetChapters(tree, false);
        Record(QStringLiteral("LoadChaptersFromParser"), append, Lines(tree), QFileInfo(fileName).fileName());
        return true;
    }
    void AddTabForFile(const QString &fileName) override { Record(QStringLiteral("AddTabForFile"), false, {}, QFileInfo(fileName).fileName()); }
    // The way in for formats that have no editions, such as OGG text; the list is written down and
    // not kept.
    void AddSimpleChapsToMatroska(TSimpleChaps *list, bool append) override { Record(QStringLiteral("AddSimpleChapsToMatroska"), append, Lines(*list)); }
    void LoadEditionDurationFromFile(const QString &f) override { Record(QStringLiteral("LoadEditionDurationFromFile"), false, {}, f); }
    void LoadSegmentUIDFromFile(const QString &f) override { Record(QStringLiteral("LoadSegmentUIDFromFile"), false, {}, f); }
    void LoadTrackUIDsFromFile(const QString &f) override { Record(QStringLiteral("LoadTrackUIDsFromFile"), false, {}, f); }
    // Stored for real, because a load writes the folder here and the open dialog of the Matroska
    // editor starts from it.
    QString LastDir() const override { return m_lastDir; }
    void SetLastDir(const QString &folder) override { m_lastDir = folder; }
    void FocusTree() override { Record(QStringLiteral("FocusTree"), false); }
    void ShowTab(const TTabFile &hold) override { open.Show(hold); }
    QString m_lastDir;
    // The label makes shown tabs of this editor distinct from those of the OGG and tags editors in
    // the shared record.
    TFakeTabs open{this, QStringLiteral("MatroskaShowTab"), {}};
};

struct LoaderOGG : IOGG
{
    // The list's title goes into Extra next to the chapters.
    void FillOGGTabFromSimpleChaps(TSimpleChaps *list, bool append, QObject *) override { Record(QStringLiteral("FillOGGTab"), append, Lines(*list), list->Title); }
    void ShowTab(const TTabFile &hold) override { open.Show(hold); }
    TFakeTabs open{this, QStringLiteral("OGGShowTab"), {}};
};

// Has no tabs that hold files, so ShowTab does nothing; no test here opens a held file in this
// editor.
struct FakeAVCHD : IAVCHD
{
    void ShowTab(const TTabFile &) override {}
    void FillAVCHDTabFromSimpleChaps(TSimpleChaps *list, bool append, QObject *) override { Record(QStringLiteral("FillAVCHDTab"), append, Lines(*list)); }
    void LoadMovieDurationFromFile(const QString &f) override { Record(QStringLiteral("LoadMovieDurationFromFile"), false, {}, f); }
};

// Models an editor that holds one list with possible unsaved edits. The flags decide how the
// loader treats it: whether it asks first, whether several files are taken, and which dropped
// files are accepted.
struct LoaderConverter : IConverter
{
    // When off, one source is taken per load; when on, each file is loaded, converted and saved in
    // turn.
    bool directSave = false;
    TChapterFormat format = cfOGG_txt;
    // Unsaved edits; whether their save works.
    bool edited = false, saves = true;
    void LoadChapters(std::unique_ptr<TSimpleChaps> list, bool first, bool last) override
    {
        // A new list replaces the old one together with its edits, so nothing is unsaved
        // afterwards.
        edited = false;
        // The two flags are written as digits, first before last. The list is owned by this call
        // and ends with it.
        Record(QStringLiteral("ConverterLoad"), false, Lines(*list), QStringLiteral("%1%2").arg(first).arg(last));
    }
    bool EditsChanged() const override { return edited; }
    QString EditsCaption() const override { return QStringLiteral("edited.txt"); }
    bool SaveEdits() override
    {
        Record(QStringLiteral("ConverterSave"), false);
        // With saves on, edited turns false and the result is true. With saves off, edited stays
        // true and the result is false, which is how a failed save looks to the loader.
        edited = edited && !saves;
        return !edited;
    }
    bool DirectSave() const override { return directSave; }
    TChapterFormat OutputFormat() const override { return format; }
    void SetOutFolder(const QString &f) override { Record(QStringLiteral("SetOutFolder"), false, {}, f); }
    void SetCueAudioFile(const QString &f) override { Record(QStringLiteral("SetCueAudioFile"), false, {}, f); }
};

// Decides by the root element alone whether a file holds tags, which is enough to bring about both
// outcomes in the loader.
struct LoaderTags : IMT_Tags
{
    void LoadTagsXmlIntoTab(QString &errorText, const QString &fileName, bool append, QDomDocument *document) override
    {
        QDomDocument doc;
        if (document) {
            doc = *document;
        } else {
            // Used when the loader passes no document. A file that cannot be opened leaves the
            // document empty, so its root name is empty and the result is "invalid".
            QFile f(fileName);
            if (f.open(QIODevice::ReadOnly))
                doc.setContent(&f);
        }
        errorText = doc.documentElement().tagName() == QLatin1String("Tags") ? QString() : QStringLiteral("invalid");
        // Recorded for valid and invalid files alike; Extra tells whether the loader had parsed
        // the document beforehand.
        Record(QStringLiteral("LoadTagsXmlIntoTab"), append, {}, document ? QStringLiteral("document") : QString());
    }
    bool LoadTagsFromParser(TMatroska_Parser *, bool append) override
    {
        Record(QStringLiteral("LoadTagsFromParser"), append);
        return true;
    }
    void AddTabForFile(const QString &f) override { Record(QStringLiteral("TagsAddTabForFile"), false, {}, QFileInfo(f).fileName()); }
    void ShowTab(const TTabFile &hold) override { open.Show(hold); }
    TFakeTabs open{this, QStringLiteral("TagsShowTab"), {}};
};

struct LoaderSettings : ISettings
{
    QStringList recent;
    // Stands for the recent files list without its limit: names are added in load order, so last()
    // is the file loaded most recently.
    void AddRecentFile(const QString &file) override { recent << QFileInfo(file).fileName(); }
    // The tool names take the place of the chapters, and Extra joins the index and the target, as
    // in "0 LaE_Set_MKVToolNix".
    void LocateExternalTools(const QStringList &names, int lastIndex, const QString &target) override
    {
        Record(QStringLiteral("LocateExternalTools"), false, names, QStringLiteral("%1 %2").arg(lastIndex).arg(target));
    }
};

struct FakeDFF : IFrm_DFF
{
    void ShowFrameFiles(bool) override { Record(QStringLiteral("ShowFrameFiles"), false); }
    // Keeps the files in the order given, so a test can check it, and writes keepPage as 0 or 1.
    void ShowDVDFiles(const QStringList &files, bool, bool keepPage) override
    {
        QStringList names;
        for (const QString &f : files)
            names << QFileInfo(f).fileName();
        Record(QStringLiteral("ShowDVDFiles"), false, names, QString::number(keepPage));
    }
    // Records the names in the order received, which is where the sorting of playlists becomes
    // visible.
    void ShowBlurayFiles(const QStringList &files, bool) override
    {
        QStringList names;
        for (const QString &f : files)
            names << QFileInfo(f).fileName();
        Record(QStringLiteral("ShowBlurayFiles"), false, names);
    }
};

struct FakeDiscEditor : IBD2mkvEditor
{
    // Set by a test to act as a conversion in progress.
    bool running = false;
    void LoadSubtitleFile(const QString &f, bool) override { Record(QStringLiteral("LoadSubtitleFile"), false, {}, QFileInfo(f).fileName()); }
    void SetSourcePath(const QString &p) override { Record(QStringLiteral("SetSourcePath"), false, {}, QFileInfo(p).fileName()); }
    void SetTargetPath(const QString &p) override { Record(QStringLiteral("SetTargetPath"), false, {}, QFileInfo(p).fileName()); }
    bool ConversionRunning() const override { return running; }
};

// Keeps the text of each box and gives the prepared answer. Error lists and questions both arrive
// here, so the number of messages is the number of boxes shown.
struct ScriptedDialogs : IDialogs
{
    QStringList messages;
    // Cancel unless a test says otherwise, so a question nobody planned for makes the load bring
    // nothing and the test fail.
    int answer = mrCancel;
    int QuestionDlg(const QString &, const QString &message, TMsgDlgType, const QList<TDialogButton> &) override
    {
        messages << message;
        return answer;
    }
};

// Two chapters, at zero and at one minute, with CR LF line ends.
const char *OggText = "CHAPTER01=00:00:00.000\r\nCHAPTER01NAME=Intro\r\nCHAPTER02=00:01:00.000\r\nCHAPTER02NAME=Main\r\n";
// One edition with two chapters, at zero and at half a second. The names and times differ from
// those of OggText, so a record shows which text it came from.
const char *ChaptersXml =
    "<?xml version=\"1.0\"?><Chapters><EditionEntry><ChapterAtom><ChapterTimeStart>00:00:00.000000000</ChapterTimeStart>"
    "<ChapterDisplay><ChapterString>One</ChapterString></ChapterDisplay></ChapterAtom><ChapterAtom>"
    "<ChapterTimeStart>00:00:00.500000000</ChapterTimeStart><ChapterDisplay><ChapterString>Two</ChapterString>"
    "</ChapterDisplay></ChapterAtom></EditionEntry></Chapters>";

// Puts the fakes around a real TEditorLoader and offers helpers that write input files and run a
// load to its end.
class EditorLoaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_received.clear();
        ResetSharedState();
        SetDialogs(&dialogs);
        TFeatureObjects &f = Features();
        f.Matroska = &matroska;
        f.OGG = &ogg;
        f.AVCHD = &avchd;
        f.Converter = &converter;
        f.MT_Tags = &tags;
        f.Settings = &settings;
        f.Frm_DFF = &dff;
        f.BD2mkvEditor = &bd;
        // Created after the fakes are registered, and anew for each test, so options such as the
        // choice of Matroska reader don't carry over.
        loader = std::make_unique<TEditorLoader>();
        dir = makeTempDir(QStringLiteral("loader"));
        // Several tests expect a load to leave the status empty, which requires it to be empty at
        // the start.
        SetStatusText(StatusColorIdle, QString());
    }
    void TearDown() override
    {
        // The loader ends first, while the editors and dialogs it works with are still registered.
        loader.reset();
        Features() = TFeatureObjects();
        SetDialogs(nullptr);
        ActiveEditor = mvNone;
        ActiveFeatureTool = ftNone;
    }
    // Writes a file under the test's folder and returns its full path. The name may contain
    // folders, as in "VIDEO_TS/VTS_01_0.IFO"; they are created first.
    QString File(const QString &name, const QByteArray &content)
    {
        const QString path = dir + QLatin1Char('/') + name;
        QDir().mkpath(QFileInfo(path).absolutePath());
        writeFile(path, content);
        return path;
    }
    // Runs a load and waits for its end (loads of several files take one file per turn).
    void Load(TMorvanes editor, const QStringList &files, bool append = false)
    {
        // LoadFiles takes no editor and works for the active one, so the editor has to be set
        // before the call.
        ActiveEditor = editor;
        Wait([&] { loader->LoadFiles(files, append); });
    }
    // Runs start, then turns the event loop until the load has ended. It also works for a load
    // that is already running when it is called, which the cancel and refusal tests use.
    void Wait(const std::function<void()> &start)
    {
        bool done = false;
        // Set before start, because a load can end inside that call.
        loader->OnLoadFinished = [&] { done = true; };
        start();
        // A load that ended inside start needs no event loop; entering one would only wait for the
        // time limit.
        if (!loader->LoadRunning()) {
            loader->OnLoadFinished = nullptr;
            return;
        }
        QEventLoop loop;
        QTimer poll;
        // Asks every millisecond whether the load has ended. Ending the loop from the timer and
        // not from the callback means that quit cannot come before exec and be lost.
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (done)
                loop.quit();
        });
        poll.start(1);
        // An upper limit of sixty seconds, so a load that never ends makes the checks of the test
        // fail and does not hang the run.
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        if (!done)
            loop.exec();
        // The callback refers to the local variable done, so it must be gone before this function
        // returns.
        loader->OnLoadFinished = nullptr;
    }
    // The labels alone, in order, for tests that care which calls were made and not what they
    // carried.
    QStringList Calls() const
    {
        QStringList out;
        for (const TReceived &r : g_received)
            out << r.Call;
        return out;
    }
    // An MKV file with the two chapters of ChaptersXml (and tags when asked); empty without tools.
    QString MkvWithChapters(const QString &name, bool withTags)
    {
        // Without ffmpeg or mkvmerge there is no file; callers get an empty path and skip or
        // shorten their test.
        const QString video = toolmedia::videoMkv();
        if (video.isEmpty() || testsupport::findTool(QStringLiteral("mkvmerge")).isEmpty())
            return {};
        const QString out = dir + QLatin1Char('/') + name;
        QStringList args{QStringLiteral("-o"), out, QStringLiteral("--chapters"), File(QStringLiteral("ch.xml"), ChaptersXml)};
        if (withTags)
            args << QStringLiteral("--global-tags")
                 << File(QStringLiteral("tags.xml"), "<?xml version=\"1.0\"?><Tags><Tag><Simple><Name>TITLE</Name>"
                                                     "<String>x</String></Simple></Tag></Tags>");
        args << video;
        // mkvmerge ends with 1 when it has written the file with warnings and with 2 on an error,
        // so any value below 2 counts as written.
        return testsupport::runTool(QStringLiteral("mkvmerge"), args) < 2 ? out : QString();
    }

    // An MKV file without chapters and tags.
    QString BareMkv()
    {
        const QString video = toolmedia::videoMkv();
        if (video.isEmpty() || testsupport::findTool(QStringLiteral("mkvmerge")).isEmpty())
            return {};
        const QString out = dir + QStringLiteral("/video2.mkv");
        // Leaving out the source's tags is not enough, because mkvmerge adds statistics tags of
        // its own unless told not to. With those the file would not count as one without tags.
        const QStringList args{QStringLiteral("-o"), out, QStringLiteral("--no-global-tags"), QStringLiteral("--no-track-tags"),
                               QStringLiteral("--no-chapters"), QStringLiteral("--disable-track-statistics-tags"), video};
        return testsupport::runTool(QStringLiteral("mkvmerge"), args) < 2 ? out : QString();
    }

    ScriptedDialogs dialogs;
    LoaderMatroska matroska;
    LoaderOGG ogg;
    FakeAVCHD avchd;
    LoaderConverter converter;
    LoaderTags tags;
    LoaderSettings settings;
    FakeDFF dff;
    FakeDiscEditor bd;
    std::unique_ptr<TEditorLoader> loader;
    QString dir;
};

} // namespace

// Sends one file of each format to an editor that accepts it, and checks which editor call it ends
// in and with which chapters.
TEST_F(EditorLoaderTest, EachFormatReachesTheRightEditor)
{
    // One minute is 60000000000 nanoseconds, and half a second in the XML is 500000000.
    const QStringList oggLines{QStringLiteral("0 Intro"), QStringLiteral("60000000000 Main")};
    const QStringList xmlLines{QStringLiteral("0 One"), QStringLiteral("500000000 Two")};
    // Cue times are minutes, seconds and frames, so 01:00:00 is one minute and matches the second
    // chapter of the OGG text.
    const QString cue = File(QStringLiteral("a.cue"),
                             "TITLE \"Album\"\r\nFILE \"a.wav\" WAVE\r\n  TRACK 01 AUDIO\r\n    TITLE \"Intro\"\r\n"
                             "    INDEX 01 00:00:00\r\n  TRACK 02 AUDIO\r\n    TITLE \"Main\"\r\n    INDEX 01 01:00:00\r\n");
    // With a time base of 1/1000 the start 500 is 500 milliseconds, which gives the same lines as
    // the XML.
    const QString json = File(QStringLiteral("probe.json"),
                              "{\"chapters\":[{\"time_base\":\"1/1000\",\"start\":0,\"end\":500,\"tags\":{\"title\":\"One\"}},"
                              "{\"time_base\":\"1/1000\",\"start\":500,\"end\":1000,\"tags\":{\"title\":\"Two\"}}]}");
    // The file names differ, so the check of the recent files list below cannot be met by an entry
    // from an earlier row.
    const struct
    {
        TMorvanes editor;
        QString file;
        QString call;
        QStringList chapters;
    } cases[] = {
        {mvOGG, File(QStringLiteral("a.txt"), OggText), QStringLiteral("FillOGGTab"), oggLines},
        {mvAVCHD, File(QStringLiteral("b.txt"), OggText), QStringLiteral("FillAVCHDTab"), oggLines},
        {mvMatroska, File(QStringLiteral("c.txt"), OggText), QStringLiteral("AddSimpleChapsToMatroska"), oggLines},
        {mvConverter, File(QStringLiteral("d.txt"), OggText), QStringLiteral("ConverterLoad"), oggLines},
        {mvMatroska, File(QStringLiteral("ch.xml"), ChaptersXml), QStringLiteral("LoadChaptersXml"), xmlLines},
        {mvOGG, File(QStringLiteral("ch2.xml"), ChaptersXml), QStringLiteral("FillOGGTab"), xmlLines},
        // Each track brings its index as a sub-chapter.
        {mvOGG, cue, QStringLiteral("FillOGGTab"),
         {QStringLiteral("0 Intro"), QStringLiteral("0 INDEX 01"), QStringLiteral("60000000000 Main"),
          QStringLiteral("60000000000 INDEX 01")}},
        {mvAVCHD, json, QStringLiteral("FillAVCHDTab"), xmlLines},
    };
    for (const auto &c : cases) {
        g_received.clear();
        dialogs.messages.clear();
        Load(c.editor, {c.file});
        // Exactly one call: the file must not reach a second editor or be loaded twice.
        ASSERT_EQ(g_received.size(), 1) << c.file.toStdString() << " " << dialogs.messages.join(' ').toStdString();
        EXPECT_EQ(g_received.first().Call, c.call) << c.file.toStdString();
        EXPECT_EQ(g_received.first().Chapters, c.chapters) << c.file.toStdString();
        EXPECT_EQ(StatusText(), QStringLiteral("The file has successfully loaded."));
        EXPECT_EQ(StatusColor(), StatusColorOK);
        EXPECT_EQ(settings.recent.last(), QFileInfo(c.file).fileName());
    }
    // Looks at the last row alone, because the list is emptied at the start of each; a box in an
    // earlier row would be noticed by its checks of the call and the status.
    EXPECT_TRUE(dialogs.messages.isEmpty());
    // The folder of the loaded files is stored with a slash at the end.
    EXPECT_EQ(matroska.LastDir(), dir + QLatin1Char('/'));
}

TEST_F(EditorLoaderTest, ProblemsAreReportedInOneDialogAndTheRestLoads)
{
    // Six files with one usable among them. The unusable ones fail for different reasons: the
    // ending, the content, an empty chapter document, a disc file of the wrong kind, and a path
    // that does not exist.
    const QStringList files{File(QStringLiteral("notes.doc"), "x"), File(QStringLiteral("good.txt"), OggText),
                            File(QStringLiteral("prose.txt"), "just words"),
                            File(QStringLiteral("empty.chapters"), "<chapterInfo/>"),
                            File(QStringLiteral("VIDEO_TS/VIDEO_TS.IFO"), "x"), dir + QStringLiteral("/gone.txt")};
    Load(mvOGG, files);
    EXPECT_EQ(Calls(), QStringList{QStringLiteral("FillOGGTab")});
    ASSERT_EQ(dialogs.messages.size(), 1);
    // The box is sorted by kind of problem, and within a kind by the order of the files. A reason,
    // where there is one, follows the name in brackets or on a line of its own.
    const QString expected = QStringLiteral(
        "Following files have been ignored.\n\n--- Unsupported file format ---\nnotes.doc\n\n"
        "--- Unsupported chapter format ---\nprose.txt\nempty.chapters\n"
        "VIDEO_TS.IFO (The Video-Manager-ifo (VIDEO_TS.IFO) is not supported.)\n\n"
        "--- Internal errors ---\ngone.txt:\n- ");
    // Compares the start, because the text after the last dash is the reason for the absent file
    // and is not fixed here.
    EXPECT_TRUE(dialogs.messages.first().startsWith(expected)) << dialogs.messages.first().toStdString();
    // Files that were refused must not appear among the recent files.
    EXPECT_EQ(settings.recent, QStringList{QStringLiteral("good.txt")});
    // Events are suppressed during a load; a load with problems has to release them just as one
    // without does.
    EXPECT_FALSE(EventsSuppressed);
}

// A device or pipe is said to be one, whatever its name: no "unsupported file" without a reason.
TEST_F(EditorLoaderTest, DevicesAndPipesAreNamedForWhatTheyAre)
{
    // The name has a chapter file's ending on purpose: chosen by its name alone it would be
    // opened, and opening a pipe for reading waits until somebody writes to it.
    const QString fifo = dir + QStringLiteral("/pipe.txt");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Chapters and tags are loaded by different methods, and each has to check the kind of file
    // itself or through a common step.
    for (const bool tagsLoad : {false, true}) {
        SCOPED_TRACE(tagsLoad ? "tags" : "chapters");
        dialogs.messages.clear();
        if (tagsLoad) {
            ActiveEditor = mvMTTags;
            // Tags have a load method of their own, so Load, which calls LoadFiles, cannot be used
            // here.
            Wait([&] { loader->LoadTags({QStringLiteral("/dev/zero"), fifo}, false); });
        } else {
            Load(mvOGG, {QStringLiteral("/dev/zero"), fifo});
        }
        ASSERT_EQ(dialogs.messages.size(), 1);
        const QString &message = dialogs.messages.first();
        // /dev/zero has no end, so it has to be recognised before anything is read from it.
        EXPECT_TRUE(message.contains(QStringLiteral("zero:\n- \"/dev/zero\" is no regular file")))
            << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("pipe.txt:\n- \"%1\" is no regular file").arg(fifo)))
            << message.toStdString();
    }
    // Covers both rounds, since the record is not cleared between them.
    EXPECT_TRUE(g_received.isEmpty());
}

// A chapters file the XML guard refuses shows the guard's own message, not "unsupported format";
// a file beyond the chapter limit shows the limit's.
TEST_F(EditorLoaderTest, RefusedFilesShowTheirReason)
{
    const QString big = dir + QStringLiteral("/big.xml");
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // One byte above the limit, the smallest size that must be refused.
        ASSERT_TRUE(f.resize(MaxXmlFileBytes + 1)); // sparse: no disk space
    }
    // Two thousand atoms inside each other, each opened before the first is closed. The document
    // is well formed, so its depth is the only ground for refusing it.
    const QString deep = File(QStringLiteral("deep.xml"), "<Chapters><EditionEntry>" + QByteArray("<ChapterAtom><ChapterTimeStart>0:0</ChapterTimeStart>").repeated(2000)
                                                             + QByteArray("</ChapterAtom>").repeated(2000)
                                                             + "</EditionEntry></Chapters>");
    // An index with one entry per key frame. The loop runs up to and including MaxChapters, which
    // makes one chapter more than allowed.
    QByteArray index = "DGMPGIndexFileNV16 DGIndexNV 2053 X64\nFPS 25 / 1\n";
    for (int i = 0; i <= MaxChapters; ++i)
        index += QByteArray::number(i * 12) + ":FRM I\n";
    const QString dgi = File(QStringLiteral("many.dgi"), index);
    // One editor takes a tree of editions, the other a plain list, yet both have to show the same
    // reasons.
    for (const TMorvanes editor : {mvMatroska, mvOGG}) {
        SCOPED_TRACE(int(editor));
        dialogs.messages.clear();
        Load(editor, {big, deep, dgi});
        ASSERT_EQ(dialogs.messages.size(), 1);
        const QString &message = dialogs.messages.first();
        EXPECT_FALSE(message.contains(QStringLiteral("Unsupported chapter format"))) << message.toStdString();
        // The message names the full path and the limit, so the expected text is built from the
        // same constant that gave the file its size.
        EXPECT_TRUE(message.contains(QStringLiteral("big.xml:\n- The file \"%1\" is larger than %2 bytes").arg(big).arg(MaxXmlFileBytes)))
            << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("deep.xml:\n- \"%1\": Elements nested deeper than").arg(deep)))
            << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("many.dgi:\n- ") + TooManyChaptersText())) << message.toStdString();
    }
    EXPECT_TRUE(g_received.isEmpty());
}

// Files whose content the route cannot read are refused with the reason, never an empty list or
// "unsupported" alone: random bytes as a playlist or IFO file, broken chapters XML (line and
// column), an entity-expansion file (the parser's refusal), and a command-line name whose bytes
// were no UTF-8.
TEST_F(EditorLoaderTest, UnreadableFilesAreRefusedWithTheirReason)
{
    // Noise made by a formula and not by chance, so each run tests the same bytes. The first byte
    // is 13, so neither the playlist nor the IFO signature can match.
    QByteArray noise(4096, '\0');
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919 + 13) & 0xFF);
    // Each entity stands for ten of the one before it, so a9 would grow to a thousand million
    // copies of "laugh". The parser has to refuse it without expanding it.
    QByteArray laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE Chapters [<!ENTITY a0 \"laugh\">";
    for (int i = 1; i < 10; ++i)
        laughs += QStringLiteral("<!ENTITY a%1 \"%2\">").arg(i).arg(QStringLiteral("&a%1;").arg(i - 1).repeated(10)).toUtf8();
    laughs += "]>\n<Chapters><EditionEntry><ChapterAtom><ChapterTimeStart>00:00:00.000</ChapterTimeStart><ChapterDisplay>"
              "<ChapterString>&a9;</ChapterString></ChapterDisplay></ChapterAtom></EditionEntry></Chapters>\n";
    struct TCase
    {
        QString name;
        QByteArray content;
        QString reason;
    };
    QList<TCase> cases = {
        {"noise.mpls", noise, "does not begin with \"MPLS\""},
        {"VTS_01_0.IFO", noise, "does not begin with \"DVDVIDEO-VTS\""},
        {"broken.xml", "<?xml version=\"1.0\"?>\n<Chapters><EditionEntry><ChapterAtom>\n"
                       "<ChapterTimeStart>00:00:00.000</ChapterTimeStart></ChapterAtom></EditionEntr></Chapters>\n",
         "(line 3, column"},
        {"laughs.xml", laughs, "(line 3, column"},
    };
    // A declaration of two encodings: the open read the body in the second for seconds.
    QByteArray attributes;
    // The attribute names are numbered, because a repeated name would be an error of its own and
    // would hide the one under test.
    for (int i = 0; i < 50000; ++i)
        attributes += " a" + QByteArray::number(i) + "=\"\"";
    // Numbers the files, so each form of the declaration gets a name that the box can be checked
    // for.
    int form = 0;
    // Puts the same large body behind each form of the declaration. The line expected in the
    // message comes with the form.
    for (const testsupport::TTwoEncodingsForm &f : testsupport::TwoEncodingsForms(
             "\n<Chapters><EditionEntry" + attributes + "><ChapterAtom><ChapterTimeStart>00:00:00.000</ChapterTimeStart>"
             "</ChapterAtom></EditionEntry></Chapters>\n"))
        cases.append({QStringLiteral("two-encodings-%1.xml").arg(++form), f.bytes, testsupport::DeclarationRefusedSays(f.line)});
    for (const TMorvanes editor : {mvMatroska, mvOGG}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(c.name.toStdString() + (editor == mvMatroska ? " Matroska" : " OGG"));
            dialogs.messages.clear();
            Load(editor, {File(c.name, c.content)});
            ASSERT_EQ(dialogs.messages.size(), 1);
            const QString &message = dialogs.messages.first();
            EXPECT_TRUE(message.contains(QStringLiteral("%1:\n- ").arg(c.name))) << message.toStdString();
            EXPECT_TRUE(message.contains(c.reason)) << message.toStdString();
            // The general heading would leave the user without a cause, so it must not be used
            // when a reason is known.
            EXPECT_FALSE(message.contains(QStringLiteral("Unsupported chapter format"))) << message.toStdString();
        }
    }
    EXPECT_TRUE(g_received.isEmpty());

    ActiveEditor = mvMatroska;
    // A folder named like a chapter file holds nothing to open: the window says what the split
    // says of it (it used to open nothing without a word).
    ASSERT_TRUE(QDir().mkpath(dir + QStringLiteral("/folder.xml")));
    // These go in as command line paths, which are examined before they become a load: a name that
    // is not valid UTF-8, a file that does not exist, and a folder.
    const struct
    {
        QByteArray name;
        QString says;
    } named[] = {
        {"bad-\xff\xfe.txt", QStringLiteral("no UTF-8")},
        {"gone.txt", QStringLiteral("gone.txt:\n- ")},
        {"folder.xml", QStringLiteral("folder.xml:\n- ") + SpecialFileReason(dir + QStringLiteral("/folder.xml"))},
    };
    for (const auto &n : named) {
        SCOPED_TRACE(n.name.toStdString());
        dialogs.messages.clear();
        // The name is decoded from raw bytes, as command line arguments are, so the invalid bytes
        // go through the same conversion.
        Wait([&] { loader->LoadCommandLinePath(dir + QLatin1Char('/') + QString::fromLocal8Bit(n.name)); });
        ASSERT_EQ(dialogs.messages.size(), 1);
        EXPECT_TRUE(dialogs.messages.first().contains(n.says)) << dialogs.messages.first().toStdString();
    }
    // The row above takes its expected text from this function, so its content is checked here as
    // well; an empty reason would otherwise pass unnoticed.
    EXPECT_TRUE(SpecialFileReason(dir + QStringLiteral("/folder.xml")).contains(QStringLiteral("is a folder")));
    EXPECT_TRUE(g_received.isEmpty());
}

// What the reader changed to make a file muxable is said with the load's status.
TEST_F(EditorLoaderTest, ReaderNotesReachTheStatus)
{
    // Two chapters with the UID 42 in one edition. The second must get another UID, and the file
    // still loads.
    const QString file = File(QStringLiteral("twice.xml"),
                              "<Chapters><EditionEntry><ChapterAtom><ChapterTimeStart>0:0</ChapterTimeStart><ChapterUID>42</ChapterUID></ChapterAtom>"
                              "<ChapterAtom><ChapterTimeStart>0:0</ChapterTimeStart><ChapterUID>42</ChapterUID></ChapterAtom></EditionEntry></Chapters>");
    Load(mvMatroska, {file});
    // A note is not a problem that calls for a box; the status line is enough.
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_EQ(Calls(), QStringList{QStringLiteral("LoadChaptersXml")});
    EXPECT_TRUE(StatusText().startsWith(QStringLiteral(
        "The file has successfully loaded. twice.xml: 1 chapter got a new UID: its ChapterUID was used before in the edition.")))
        << StatusText().toStdString();
    // The text begins with the words of success, but the colour is that of a warning, so the note
    // is not overlooked.
    EXPECT_EQ(StatusColor(), StatusColorWarning);
}

// A load with notes, then one whose box blanks the status line: the box names the notes of the
// files that were loaded, of its own load and of the earlier one still on the status line, and
// they stay there after it ("morvane twice.xml broken.xml", each path a load of its own).
TEST_F(EditorLoaderTest, NotesOfLoadedFilesOutliveTheBoxOfAFileRefused)
{
    // Loads, with one note about the repeated UID.
    const QString twice = File(QStringLiteral("twice.xml"),
                               "<Chapters><EditionEntry><ChapterAtom><ChapterTimeStart>0:0</ChapterTimeStart><ChapterUID>42</ChapterUID></ChapterAtom>"
                               "<ChapterAtom><ChapterTimeStart>0:0</ChapterTimeStart><ChapterUID>42</ChapterUID></ChapterAtom></EditionEntry></Chapters>");
    // None of the outer elements is closed, so reading fails and a box is shown.
    const QString broken = File(QStringLiteral("broken.xml"), "<Chapters><EditionEntry><ChapterAtom><ChapterTimeStart>0:0</ChapterTimeStart>");
    const QString good = File(QStringLiteral("good.xml"), ChaptersXml);
    const QString note = QStringLiteral("twice.xml: 1 chapter got a new UID: its ChapterUID was used before in the edition.");
    const QString heading = QStringLiteral("\n--- ") + OwnText(QStringLiteral("Loaded with notes")) + QStringLiteral(" ---\n");
    const struct
    {
        const char *name;
        std::function<void()> load;
        // Tells whether the note about twice.xml must be found in the box and afterwards on the
        // status line.
        bool named;
    } cases[] = {
        {"two loads, the refused file last", [&] {
             // A single file loads inside the call, so its note is on the status line before the
             // second load begins.
             loader->LoadCommandLinePath(twice);
             loader->LoadCommandLinePath(broken);
         }, true},
        {"one load of both", [&] { loader->LoadFiles({twice, broken}, false); }, true},
        // One file met twice in a load (dropped twice, in two of the listed paths): its note once.
        {"the same file twice in one load", [&] { loader->LoadFiles({twice, twice, broken}, false); }, true},
        {"a newer word between them", [&] {
             // The load of good.xml puts a new text on the status line. The note is no longer
             // there when broken.xml fails, so the box must not bring it up again.
             loader->LoadCommandLinePath(twice);
             loader->LoadCommandLinePath(good);
             loader->LoadCommandLinePath(broken);
         }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The box takes up notes found on the status line, so one left by the case before would
        // spoil this one.
        SetStatusText(StatusColorIdle, QString());
        dialogs.messages.clear();
        ActiveEditor = mvMatroska;
        // Started through Wait directly, since a case may consist of several loads and Load starts
        // one.
        Wait(c.load);
        ASSERT_EQ(dialogs.messages.size(), 1);
        const QString box = dialogs.messages.first();
        EXPECT_TRUE(box.contains(QStringLiteral("broken.xml:"))) << box.toStdString();
        if (c.named) {
            EXPECT_TRUE(box.contains(heading + note)) << box.toStdString();
            // Counts the note as well as finding it: the same file met twice, or a note known from
            // both the load and the status line, must give one line.
            EXPECT_EQ(box.count(note), 1) << box.toStdString();
            EXPECT_EQ(StatusText().count(note), 1) << StatusText().toStdString();
            EXPECT_EQ(StatusColor(), StatusColorWarning);
        } else {
            EXPECT_FALSE(box.contains(QStringLiteral("twice.xml"))) << box.toStdString();
            // The box blanks the status line, and with no note to keep it stays blank.
            EXPECT_EQ(StatusText(), QString());
        }
    }
}

// Files opened from the command line: the tree of the current tab takes the focus when the load
// has ended, at once when none runs.
TEST_F(EditorLoaderTest, TheTreeTakesTheFocusAfterTheLoad)
{
    const QString a = File(QStringLiteral("a.xml"), ChaptersXml), b = File(QStringLiteral("b.xml"), ChaptersXml);
    ActiveEditor = mvMatroska;
    Wait([&] {
        loader->LoadFiles({a, b}, false);
        // Asked for while the load of two files is still running, so the request has to be kept
        // until both are in.
        loader->FocusTreeAfterLoad();
    });
    // The focus comes last: a tree loaded after it would replace the one that received it.
    EXPECT_EQ(Calls(), (QStringList{QStringLiteral("LoadChaptersXml"), QStringLiteral("LoadChaptersXml"),
                                    QStringLiteral("FocusTree")}));
    g_received.clear();
    // No load is running now, so the focus is set inside the call and no event loop is needed.
    loader->FocusTreeAfterLoad();
    EXPECT_EQ(Calls(), QStringList{QStringLiteral("FocusTree")});
}

// The converter holds one list: typed edits of it are asked about before any load replaces it,
// once per load, naming them; Cancel (and a save that fails) keeps them and the load brings
// nothing, which the status line says. The files used to replace the edits unasked.
TEST_F(EditorLoaderTest, TheConvertersEditsAreAskedAboutBeforeANewListReplacesThem)
{
    const QString ogg = File(QStringLiteral("a.txt"), OggText);
    // Two editions with a chapter each. The converter gets a list for each edition, which makes
    // this one file two lists.
    const QString xml = File(QStringLiteral("two.xml"),
                             "<?xml version=\"1.0\"?><Chapters><EditionEntry><ChapterAtom><ChapterTimeStart>00:00:00.000000000"
                             "</ChapterTimeStart></ChapterAtom></EditionEntry><EditionEntry><ChapterAtom><ChapterTimeStart>"
                             "00:00:01.000000000</ChapterTimeStart></ChapterAtom></EditionEntry></Chapters>");
    // The text the status line must show when the edits were kept; it takes the place of a message
    // of success.
    const QString kept = OwnText(QStringLiteral("Not opened: the converter keeps its unsaved changes."));
    const struct
    {
        const char *road;
        std::function<void()> load;
        // A file counts by its editions, so the road with the text file and the XML file gives 1 +
        // 2 = 3 lists.
        int lists; // what a load hands the converter
    } roads[] = {
        {"a text file", [&] { Load(mvConverter, {ogg}); }, 1},
        {"a Matroska file's two editions", [&] { Load(mvConverter, {xml}); }, 2},
        {"two files with direct save", [&] {
             // Set for this road and taken back after it, because the same converter object is
             // used by the roads that follow.
             converter.directSave = true;
             Load(mvConverter, {ogg, xml});
             converter.directSave = false;
         }, 3},
        {"a list from the disc or frame panel", [&] {
             ActiveEditor = mvConverter;
             // Lists from the panels don't come through LoadFiles, so this road shows that the
             // question does not depend on a file being opened.
             auto list = std::make_unique<TSimpleChaps>();
             list->AddChapter()->Name1 = QStringLiteral("x");
             loader->HandOverList(list, false);
         }, 1},
    };
    // No discards the edits, Yes saves them first, and Cancel keeps them. A save that fails has to
    // end like Cancel, since the edits exist nowhere else.
    const struct
    {
        const char *name;
        int answer;
        bool saves;
        bool loaded;
    } answers[] = {
        {"Cancel", mrCancel, true, false},
        {"Discard", mrNo, true, true},
        {"Save", mrYes, true, true},
        {"Save that fails", mrYes, false, false},
    };
    for (const auto &r : roads) {
        for (const auto &a : answers) {
            SCOPED_TRACE(std::string(r.road) + ", " + a.name);
            g_received.clear();
            dialogs.messages.clear();
            SetStatusText(StatusColorIdle, QString());
            // Set for each combination, because a load or a save that worked has turned it off.
            converter.edited = true;
            converter.saves = a.saves;
            dialogs.answer = a.answer;
            r.load();
            // One question per load, even where the load brings three lists.
            ASSERT_EQ(dialogs.messages.size(), 1);
            // The question names the edited file and the editor, so the user can tell what would
            // be lost.
            EXPECT_TRUE(dialogs.messages.first().contains(QStringLiteral("edited.txt (Converter)")))
                << dialogs.messages.first().toStdString();
            // A save is tried once on Yes, whether or not it works, and not at all on the other
            // answers.
            EXPECT_EQ(Calls().count(QStringLiteral("ConverterSave")), a.answer == mrYes ? 1 : 0);
            EXPECT_EQ(Calls().count(QStringLiteral("ConverterLoad")), a.loaded ? r.lists : 0);
            // The edits are still there exactly when nothing was loaded.
            EXPECT_EQ(converter.edited, !a.loaded);
            if (!a.loaded) {
                EXPECT_EQ(StatusText(), kept);
                EXPECT_EQ(StatusColor(), StatusColorWarning);
            }
        }
        // Nothing edited: nothing asked.
        SCOPED_TRACE(r.road);
        // The same road without edits: the lists arrive and no box is shown.
        g_received.clear();
        dialogs.messages.clear();
        converter.edited = false;
        r.load();
        EXPECT_TRUE(dialogs.messages.isEmpty());
        EXPECT_EQ(Calls().count(QStringLiteral("ConverterLoad")), r.lists);
    }
}

// "Keep" ends the load: with direct save, the files after the kept one are neither read nor
// named among the files opened, nor reported unreadable, and the status line says that the
// converter kept its edits.
TEST_F(EditorLoaderTest, AKeptConverterEndsTheLoad)
{
    const QString a = File(QStringLiteral("a.txt"), OggText), b = File(QStringLiteral("b.txt"), OggText);
    // Unreadable on purpose: it shows whether the load went on after the user chose to keep the
    // edits, since a box about it would follow.
    const QString broken = File(QStringLiteral("broken.xml"), "<Chapters><EditionEntry>");
    // The three orders put the kept edits before, after and next to the unreadable file, and use
    // both text and XML as the first list.
    const struct
    {
        const char *name;
        QStringList files;
    } loads[] = {
        {"a text file first", {a, broken, b}},
        {"an unreadable file first", {broken, a, b}},
        {"a Matroska chapters file's editions first", {File(QStringLiteral("two.xml"), ChaptersXml), broken, b}},
    };
    // With direct save a load goes through several files; without it the files after the first
    // would be passed over in any case.
    converter.directSave = true;
    for (const auto &l : loads) {
        SCOPED_TRACE(l.name);
        g_received.clear();
        dialogs.messages.clear();
        settings.recent.clear();
        converter.edited = true;
        dialogs.answer = mrCancel;
        Load(mvConverter, l.files);
        // Here the unreadable file is met before the question, so its problem is already noted and
        // still has to be reported.
        const bool unreadableFirst = l.files.first() == broken;
        EXPECT_EQ(Calls().count(QStringLiteral("ConverterLoad")), 0);
        if (unreadableFirst) {
            // The unreadable file is reported after the question its successor brought.
            ASSERT_EQ(dialogs.messages.size(), 2);
            EXPECT_TRUE(dialogs.messages.last().contains(QStringLiteral("broken.xml")));
        } else {
            // Just the question: broken.xml comes after the kept list and must not be read.
            ASSERT_EQ(dialogs.messages.size(), 1) << dialogs.messages.join('\n').toStdString();
            EXPECT_EQ(StatusText(), OwnText(QStringLiteral("Not opened: the converter keeps its unsaved changes.")));
        }
        // The file behind the one that was kept back was not opened, so it is no recent file.
        EXPECT_FALSE(settings.recent.contains(QStringLiteral("b.txt"))) << settings.recent.join(' ').toStdString();
        EXPECT_FALSE(settings.recent.contains(QFileInfo(l.files.first()).fileName())) << "a file the converter did not take";
    }
    converter.directSave = false;
}

TEST_F(EditorLoaderTest, StatusTextsByRule)
{
    const QString a = File(QStringLiteral("a.txt"), OggText), b = File(QStringLiteral("b.txt"), OggText);
    // Two files have a text of their own; a single file gives "The file has successfully loaded."
    // instead.
    Load(mvOGG, {a, b});
    EXPECT_EQ(StatusText(), QStringLiteral("All files have been successfully loaded."));

    // The converter without direct save holds one source: the others are neither loaded nor reported.
    g_received.clear();
    // Three files, one call: the first is taken, and the two left over count neither as loaded nor
    // as a problem.
    Load(mvConverter, {a, b, File(QStringLiteral("c.txt"), OggText)});
    EXPECT_EQ(Calls(), QStringList{QStringLiteral("ConverterLoad")});
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_EQ(StatusText(), QStringLiteral("All files have been successfully loaded."));

    converter.directSave = true;
    g_received.clear();
    Load(mvConverter, {a, b});
    EXPECT_EQ(Calls().size(), 2);
    EXPECT_EQ(StatusText(), QStringLiteral("All chapter files have been successfully loaded, converted and saved."));
    // The text for direct save also has a form for a single file.
    Load(mvConverter, {a});
    EXPECT_EQ(StatusText(), QStringLiteral("The chapter file was successfully loaded, converted and saved."));

    // A title-set IFO alone is queued for the disc panel and shows no status message.
    SetStatusText(StatusColorIdle, QString());
    g_received.clear();
    // The signature is the whole content. It is enough here, because the file is queued for the
    // panel and its chapters are not needed.
    const QString ifo = File(QStringLiteral("VIDEO_TS/VTS_01_0.IFO"), "DVDVIDEO-VTS");
    Load(mvOGG, {ifo});
    EXPECT_EQ(StatusText(), QString());
    ASSERT_EQ(Calls(), QStringList{QStringLiteral("ShowDVDFiles")});
    EXPECT_EQ(g_received.first().Chapters, QStringList{QStringLiteral("VTS_01_0.IFO")});
    // With title sets alone the panel does not have to keep its page, so the flag is 0.
    EXPECT_EQ(g_received.first().Extra, QStringLiteral("0"));

    // Playlists and title sets together: DVD first (keeping the page), then the sorted playlists.
    g_received.clear();
    // The playlists are given in the wrong order and with the title set between them, so both the
    // grouping and the sorting show in the result.
    Load(mvOGG, {File(QStringLiteral("PLAYLIST/00002.mpls"), "MPLS0200"), ifo, File(QStringLiteral("PLAYLIST/00001.mpls"), "MPLS0300")});
    EXPECT_EQ(Calls(), (QStringList{QStringLiteral("ShowDVDFiles"), QStringLiteral("ShowBlurayFiles")}));
    // This time playlists follow, so the call for the title sets must carry the flag for keeping
    // the page.
    EXPECT_EQ(g_received.first().Extra, QStringLiteral("1"));
    EXPECT_EQ(g_received.last().Chapters, (QStringList{QStringLiteral("00001.mpls"), QStringLiteral("00002.mpls")}));
}

TEST_F(EditorLoaderTest, FrameFilesReplaceTheQueue)
{
    ::SourceFPS->Add(std::make_unique<TSimpleChaps>());
    // Times in these files end in a frame number, and such files go to the frame panel and not
    // straight into the editor.
    Load(mvOGG, {File(QStringLiteral("a.txt"), "%Frame Rate 25\r\n00:00:01:00\r\n"),
                 File(QStringLiteral("b.txt"), "%Frame Rate 25\r\n00:00:02:00\r\n")});
    // One list was queued beforehand and two files are loaded. A count of 2 and not 3 shows that
    // the old entry was removed.
    EXPECT_EQ(::SourceFPS->Count(), 2);
    // The entry put in first had no format set, so the format shows that the first place holds a
    // loaded file.
    EXPECT_EQ(::SourceFPS->GetItem(0)->Format, cfCCESP_txt);
    EXPECT_EQ(Calls(), QStringList{QStringLiteral("ShowFrameFiles")});
    // The files wait in the panel and have not reached an editor, so success must not be reported
    // yet.
    EXPECT_NE(StatusText(), QStringLiteral("All files have been successfully loaded."));
}

TEST_F(EditorLoaderTest, CancelledKeyFrameQuestionShowsNothing)
{
    // Makes the loader ask how to treat the key frames of the index file instead of using a fixed
    // choice.
    loader->Loader.AVCKeyFrameOption = mvoASK;
    dialogs.answer = mrCancel;
    Load(mvOGG, {File(QStringLiteral("a.dgi"), "DGAVCIndexFileNV16 DGIndexNV 2053.0.0.173 X64\r\nx\r\n0:FRM 2\r\nFPS 25 / 1\r\n")});
    EXPECT_EQ(dialogs.messages.size(), 1); // the question itself
    EXPECT_TRUE(g_received.isEmpty());
    // A cancelled question is the user's decision: no second box, no editor call and no status
    // text.
    EXPECT_EQ(StatusText(), QString());
}

TEST_F(EditorLoaderTest, ManyFilesLoadOnePerTurnAndCanBeCancelled)
{
    QStringList files;
    for (int i = 0; i < 5; ++i)
        files << File(QStringLiteral("f%1.txt").arg(i), OggText);
    ActiveEditor = mvOGG;
    loader->LoadFiles(files, false);
    // Nothing loaded inside the call: the window keeps running between files.
    EXPECT_TRUE(loader->LoadRunning());
    EXPECT_TRUE(g_received.isEmpty());
    // The user interface has to ignore its events while files are loaded between turns of the
    // event loop.
    EXPECT_TRUE(EventsSuppressed);
    // Starts nothing itself: the load is already running, and Wait turns the loop until it has
    // ended.
    Wait([&] {
        QTimer::singleShot(0, [&] {
            // The nested timers put the cancel a turn later, so at least one file has been loaded
            // before it and others are still waiting.
            QTimer::singleShot(0, [&] { loader->CancelLoad(); });
        });
    });
    EXPECT_FALSE(loader->LoadRunning());
    EXPECT_FALSE(EventsSuppressed);
    // Bounds and not an exact number, because the order of timers due in the same turn is not what
    // is tested. Files loaded before the cancel stay loaded.
    EXPECT_GT(g_received.size(), 0);
    EXPECT_LT(g_received.size(), 5);
    EXPECT_EQ(StatusText(), QStringLiteral("Canceled by user"));
}

// Files opened or dropped while several files load are not loaded: the status line says so in
// the warning colour, and the progress line keeps saying it.
TEST_F(EditorLoaderTest, FilesOpenedWhileALoadRunsAreRefusedWithAWarning)
{
    QStringList files;
    for (int i = 0; i < 3; ++i)
        files << File(QStringLiteral("r%1.txt").arg(i), OggText);
    const QString extra = File(QStringLiteral("extra.txt"), OggText);
    ActiveEditor = mvOGG;
    loader->LoadFiles(files, false);
    ASSERT_TRUE(loader->LoadRunning());
    // Refused and not queued: the three files of the running load are all that is recorded at the
    // end.
    loader->LoadFiles({extra}, false);
    EXPECT_EQ(StatusColor(), StatusColorWarning);
    // Kept as the text to compare with after the language has been changed and changed back.
    const QString warning = StatusText();
    EXPECT_FALSE(warning.isEmpty());
    // German users read it in German.
    SetLanguage(QStringLiteral("ger_def"));
    // The same refusal in another language while the load is still running: the text is looked up
    // at the moment of the refusal.
    loader->LoadFiles({extra}, false);
    const QString german = StatusText();
    SetLanguage(QStringLiteral("eng_def"));
    EXPECT_TRUE(german.startsWith(QStringLiteral("Es werden noch Dateien geladen"))) << german.toStdString();
    // Refused once more in English, so the text that the progress lines must contain is the
    // English one again.
    loader->LoadFiles({extra}, false);
    EXPECT_EQ(StatusText(), warning);
    QStringList progress;
    Wait([&] {
        QTimer::singleShot(0, [&] {
            // The progress line after part of the load, before the drop. It must still carry the
            // warning from the refused open.
            progress << StatusText();
            // Dropped files take another way into the loader and have to be refused in the same
            // manner.
            loader->LoadDroppedFiles({extra}, TDropTarget());
            QTimer::singleShot(0, [&] { progress << StatusText(); });
        });
    });
    // Four attempts to open the extra file were made and none got through.
    EXPECT_EQ(g_received.size(), 3);
    ASSERT_FALSE(progress.isEmpty());
    for (const QString &line : progress)
        EXPECT_TRUE(line.contains(warning)) << line.toStdString();
}

TEST_F(EditorLoaderTest, MatroskaThroughReaderAndMkvextractGiveTheSameInput)
{
    // One of the two ways compared here needs the program; without it there is nothing to compare.
    REQUIRE_TOOL("mkvextract");
    const QString mkv = MkvWithChapters(QStringLiteral("movie.mkv"), true);
    if (mkv.isEmpty())
        GTEST_SKIP() << "needs ffmpeg and mkvmerge";
    for (TMorvanes editor : {mvOGG, mvMatroska}) {
        QList<QStringList> inputs;
        // true reads the file with the built-in reader, false goes through mkvextract. The editor
        // must not be able to tell the difference.
        for (bool parser : {true, false}) {
            g_received.clear();
            loader->Loader.UseMatroskaParser = parser;
            // Makes the load of a Matroska file bring its tags as well, which the Matroska
            // editor's case checks below.
            loader->Loader.LoadTagsToo = true;
            Load(editor, {mkv});
            ASSERT_FALSE(g_received.isEmpty()) << dialogs.messages.join(' ').toStdString();
            // The chapters come before the tags, so the first record is the one to compare.
            inputs << g_received.first().Chapters;
            // The tags arrive last, and their call shows the way taken: a parser for the built-in
            // reader, an XML file for mkvextract.
            if (editor == mvMatroska)
                EXPECT_EQ(Calls().last(), parser ? QStringLiteral("LoadTagsFromParser") : QStringLiteral("LoadTagsXmlIntoTab"));
        }
        // Compared with fixed values first: two empty lists would be equal to each other.
        EXPECT_EQ(inputs.at(0), (QStringList{QStringLiteral("0 One"), QStringLiteral("500000000 Two")}));
        EXPECT_EQ(inputs.at(0), inputs.at(1));
    }
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(EditorLoaderTest, MatroskaWithoutChapters)
{
    const QString video = BareMkv();
    if (video.isEmpty())
        GTEST_SKIP() << "needs ffmpeg and mkvmerge";
    // Built-in reader, Matroska editor: with append it is listed, without it goes to the editor.
    Load(mvMatroska, {video}, true);
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages.first().contains(QStringLiteral("--- No chapters present ---\nvideo2.mkv\n")));
    // Opening without append makes a tab for the file even though it has no chapters, so the
    // editor is called with an empty list.
    Load(mvMatroska, {video}, false);
    EXPECT_EQ(Calls(), QStringList{QStringLiteral("LoadChaptersFromParser")});

    if (testsupport::findTool(QStringLiteral("mkvextract")).isEmpty())
        return;
    // Through mkvextract: an empty tab in the Matroska editor, "no chapters" elsewhere.
    loader->Loader.UseMatroskaParser = false;
    g_received.clear();
    dialogs.messages.clear();
    // mkvextract yields nothing for a file without chapters. There is no parser to hand over, so
    // the tab is made from the file name.
    Load(mvMatroska, {video});
    EXPECT_EQ(Calls(), QStringList{QStringLiteral("AddTabForFile")});
    EXPECT_TRUE(dialogs.messages.isEmpty());
    // The OGG editor has no use for a tab without chapters, so the file is listed and not opened.
    Load(mvOGG, {video});
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages.first().contains(QStringLiteral("--- No chapters present ---\nvideo2.mkv\n")));

    // A file mkvextract cannot read is an error, never "no chapters".
    dialogs.messages.clear();
    // Text under the name of a Matroska file: the failure of mkvextract has to be told apart from
    // its empty output for a file without chapters.
    Load(mvOGG, {File(QStringLiteral("fake.mkv"), "not Matroska")});
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages.first().contains(QStringLiteral("--- Internal errors ---\nfake.mkv:\n- ")));
}

// A Matroska file the reader cannot use says why, by the window's open and by the command line
// alike: what a file that is no Matroska file holds instead (a sparse file of zeros, text), and
// where a cut file ends; a cut file is never one without chapters or tags.
TEST_F(EditorLoaderTest, MatroskaFilesThatCannotBeReadSayWhy)
{
    const QString sparse = dir + QStringLiteral("/sparse.mkv");
    {
        QFile f(sparse);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Shifting a qint64 gives 2147483648 bytes, the size named in the expected text; a shift
        // of a plain int would overflow.
        ASSERT_TRUE(f.resize(qint64(2) << 30)); // no disk space taken
    }
    // The first four bytes are "not " with its space, in hexadecimal 6E 6F 74 20, which is the
    // number in the expected text.
    const QString text = File(QStringLiteral("text.mkv"), "not Matroska");
    struct TCase
    {
        QString file;
        QString says;
    };
    QList<TCase> cases{
        {sparse, QStringLiteral("--- Unsupported chapter format ---\nsparse.mkv (No EBML header at position 0: the file "
                                "begins with zero bytes, at least 1048576 of its 2147483648 bytes.)\n")},
        {text, QStringLiteral("--- Unsupported chapter format ---\ntext.mkv (No EBML header at position 0: the file begins "
                              "with the bytes 0x6E6F7420.)\n")},
    };
    const QString whole = MkvWithChapters(QStringLiteral("whole.mkv"), true);
    if (!whole.isEmpty()) {
        // Reads the complete file to learn where its chapters and tags stand, because the cuts and
        // the expected positions are derived from that.
        TMatroska_Parser reader(whole, {mptChaps, mptTags});
        ASSERT_TRUE(reader.ChaptersFound && reader.TagsFound) << reader.ErrorText.toStdString();
        const QByteArray bytes = testsupport::readFile(whole);
        // Position is where the element's header begins, DataPosition where its content begins;
        // the three cuts below lie on either side of these two.
        const TEbmlElement &ch = reader.ChaptersElement;
        // Writes the first bytes of the complete file under a new name, as a download that broke
        // off would leave them.
        const auto cut = [&](const char *name, qint64 size) { return File(QString::fromLatin1(name), bytes.left(size)); };
        // Three ways to break off. Ten bytes into the content, the first edition is larger than
        // what is left. At DataPosition, the header announces content of which nothing is there.
        // At Position, not even the header is present, so the enclosing Segment is named instead.
        cases << TCase{cut("cut_inside.mkv", ch.DataPosition + 10),
                       QStringLiteral("--- Internal errors ---\ncut_inside.mkv:\n- The size of EditionEntry element (0x45B9) at "
                                      "position %1 reaches beyond the end of the file")
                           .arg(ch.DataPosition)}
              << TCase{cut("cut_after_header.mkv", ch.DataPosition),
                       QStringLiteral("--- Internal errors ---\ncut_after_header.mkv:\n- The size of the Chapters element "
                                      "(0x1043A770) at position %1 reaches beyond the end of the file, and none of its content "
                                      "is there")
                           .arg(ch.Position)}
              << TCase{cut("cut_before.mkv", ch.Position),
                       QStringLiteral("--- Internal errors ---\ncut_before.mkv:\n- The file ends at position %1 inside the "
                                      "Segment element (0x18538067)")
                           .arg(ch.Position)};
    }
    for (const TCase &c : cases) {
        // Each file goes through both editors and through both the window's open and the command
        // line, and the reason has to be the same in the four cases.
        for (const TMorvanes editor : {mvMatroska, mvOGG}) {
            SCOPED_TRACE(c.file.toStdString() + (editor == mvMatroska ? " Matroska" : " OGG"));
            dialogs.messages.clear();
            Load(editor, {c.file});
            ASSERT_EQ(dialogs.messages.size(), 1);
            EXPECT_TRUE(dialogs.messages.first().contains(c.says)) << dialogs.messages.first().toStdString();
            dialogs.messages.clear();
            ActiveEditor = editor;
            Wait([&] { loader->LoadCommandLinePath(c.file); });
            ASSERT_EQ(dialogs.messages.size(), 1);
            EXPECT_TRUE(dialogs.messages.first().contains(c.says)) << dialogs.messages.first().toStdString();
        }
    }
    EXPECT_TRUE(g_received.isEmpty()) << Calls().join(' ').toStdString();

    // The sparse file and the text file need no tools, so they are tested before the skip.
    if (whole.isEmpty())
        GTEST_SKIP() << "needs ffmpeg and mkvmerge for the cut files";
    // Tags cut inside: an error naming the element and where it stands, never "no tags".
    TMatroska_Parser reader(whole, {mptTags});
    // Six bytes into the content of the tags, which leaves the first element inside them
    // incomplete.
    const QString cutTags = File(QStringLiteral("cut_tags.mkv"), testsupport::readFile(whole).left(reader.TagsElement.DataPosition + 6));
    dialogs.messages.clear();
    // Loads both together: one file that is cut and one that is no Matroska file, so both headings
    // appear in the same box.
    Wait([&] { loader->LoadTags({cutTags, sparse}, false); });
    ASSERT_EQ(dialogs.messages.size(), 1);
    const QString &message = dialogs.messages.first();
    EXPECT_FALSE(message.contains(QStringLiteral("No Tags present"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("--- Internal errors ---\ncut_tags.mkv:\n- "))) << message.toStdString();
    // The element that does not fit is the first one in the tags, so its position is where their
    // content begins.
    EXPECT_TRUE(message.contains(QStringLiteral("at position %1").arg(reader.TagsElement.DataPosition))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("sparse.mkv (No EBML header at position 0"))) << message.toStdString();
    EXPECT_TRUE(g_received.isEmpty()) << Calls().join(' ').toStdString();
}

TEST_F(EditorLoaderTest, MP4ChaptersThroughMkvmerge)
{
    // The chapters of an MP4 file are reached by letting mkvmerge write a temporary Matroska file
    // and reading that one.
    const QString mp4 = toolmedia::mp4WithChapters();
    if (mp4.isEmpty())
        GTEST_SKIP() << "needs ffmpeg";
    const QString folder = MTXFolder();
    const QString tmp = makeTempDir(QStringLiteral("tmp"));
    const QByteArray oldTmp = qgetenv("TMPDIR");
    // A temporary folder of its own, so any file left behind can be found at the end. Qt takes its
    // temporary path from this variable on Unix.
    qputenv("TMPDIR", tmp.toUtf8());
    // The part that needs the program is optional; the failure below is tested with or without it.
    if (!testsupport::findTool(QStringLiteral("mkvmerge")).isEmpty()) {
        Load(mvMatroska, {mp4});
        // The temporary file is read as any Matroska file is, by the built-in reader.
        ASSERT_EQ(Calls(), QStringList{QStringLiteral("LoadChaptersFromParser")}) << dialogs.messages.join(' ').toStdString();
        EXPECT_EQ(g_received.first().Chapters, (QStringList{QStringLiteral("0 Intro"), QStringLiteral("500000000 Second")}));
        EXPECT_EQ(g_received.first().Extra, QStringLiteral("chapters.mp4")); // the tab is named after the MP4 file
        g_received.clear();
        Load(mvOGG, {mp4});
        ASSERT_EQ(Calls(), QStringList{QStringLiteral("FillOGGTab")});
    }
    // mkvmerge missing: the error under "Internal errors", and no temporary file stays.
    SetMTXPath(makeTempDir(QStringLiteral("nomtx")));
    dialogs.messages.clear();
    Load(mvOGG, {mp4});
    // Folder and environment are put back before the checks, because a failing ASSERT would leave
    // the test here and affect those after it.
    SetMTXPath(folder);
    // A null value means that the variable was not set, which is different from an empty one, so
    // it is removed and not set to nothing.
    if (oldTmp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", oldTmp);
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages.first().endsWith(
        QStringLiteral("--- Internal errors ---\nchapters.mp4:\n- External program not found.\n")))
        << dialogs.messages.first().toStdString();
    // Covers the failed load and the ones before it: none may leave a temporary file behind.
    EXPECT_TRUE(QDir(tmp).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST_F(EditorLoaderTest, TagsLoad)
{
    const QString tagsXml = File(QStringLiteral("t.xml"), "<?xml version=\"1.0\"?><Tags><Tag/></Tags>");
    const QString other = File(QStringLiteral("o.xml"), ChaptersXml);
    // The root element of the second file is Chapters, which the fake answers with "invalid". The
    // first file still loads.
    Wait([&] { loader->LoadTags({tagsXml, other}, false); });
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages.first(),
              QStringLiteral("Following files have been ignored.\n\n--- Unsupported Tags format ---\no.xml\n"));
    Wait([&] { loader->LoadTags({tagsXml}, false); });
    EXPECT_EQ(StatusText(), QStringLiteral("The file has successfully loaded."));
    // Two loads of the same file are fine here, as they are appended and no tab holds the file.
    Wait([&] { loader->LoadTags({tagsXml, tagsXml}, true); });
    EXPECT_EQ(StatusText(), QStringLiteral("All files have been successfully loaded."));

    // What follows needs a Matroska file without tags; the XML part above has been tested by then.
    const QString video = BareMkv();
    if (video.isEmpty())
        return;
    g_received.clear();
    // A file without tags still gets a tab when it is opened, and that counts as success.
    Wait([&] { loader->LoadTags({video}, false); });
    EXPECT_EQ(Calls(), QStringList{QStringLiteral("TagsAddTabForFile")});
    EXPECT_EQ(StatusText(), QStringLiteral("The file has successfully loaded."));
    dialogs.messages.clear();
    // Appending nothing to the current tab would change nothing, so the file is listed instead.
    Wait([&] { loader->LoadTags({video}, true); });
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages.first().contains(QStringLiteral("--- No Tags present ---\nvideo2.mkv\n")));
}

// One file, one tab: a file that a tab of the editor holds is shown in that tab, not read into a
// second one, and the status line says so; appending still reads it into the current tab, and
// another editor opens it as its own. A Matroska file's tags go along only when the tags
// editor does not hold the file yet.
TEST_F(EditorLoaderTest, AFileATabHoldsGoesToThatTab)
{
    const QString xml = File(QStringLiteral("ch.xml"), ChaptersXml);
    const QString other = File(QStringLiteral("other.xml"), ChaptersXml);
    const QString text = File(QStringLiteral("a.txt"), OggText);
    const QString tagsXml = File(QStringLiteral("t.xml"), "<?xml version=\"1.0\"?><Tags><Tag/></Tags>");
    const QString mkv = MkvWithChapters(QStringLiteral("movie.mkv"), true);
    // Gives each of the three editors one open file. A row below opens the Matroska editor's file
    // in the OGG editor, to show that tabs are looked up per editor.
    matroska.open = {xml};
    ogg.open = {text};
    tags.open = {tagsXml};
    const QString shown = QStringLiteral("Already open; its tab is shown: ");
    // The usual words of success for one file and for several, to which the note about a shown tab
    // is added when both happen.
    const QString one = LangDialogText(49), all = LangDialogText(48);
    struct Case
    {
        const char *name;
        TMorvanes editor; // mvMTTags: the tags editor's load
        QStringList files;
        bool append;
        QStringList calls;
        QString status;
        // Whether the built-in reader is used; the last row turns it off to go through mkvextract.
        bool parser = true;
    };
    // The row with "/./" in the path shows that files are compared and not the spelling of their
    // paths. In the row with one open and one new file, the status gives the words of success
    // first and the note after them.
    QList<Case> cases = {
        {"chapters XML", mvMatroska, {xml}, false, {QStringLiteral("MatroskaShowTab")}, shown + QStringLiteral("ch.xml")},
        {"another spelling of its path", mvMatroska, {dir + QStringLiteral("/./ch.xml")}, false,
         {QStringLiteral("MatroskaShowTab")}, shown + QStringLiteral("ch.xml")},
        {"appended to the current tab", mvMatroska, {xml}, true, {QStringLiteral("LoadChaptersXml")}, one},
        {"one open, one new", mvMatroska, {xml, other}, false,
         {QStringLiteral("MatroskaShowTab"), QStringLiteral("LoadChaptersXml")}, all + QStringLiteral("  ") + shown + QStringLiteral("ch.xml")},
        {"OGG text", mvOGG, {text}, false, {QStringLiteral("OGGShowTab")}, shown + QStringLiteral("a.txt")},
        {"a file another editor holds", mvOGG, {xml}, false, {QStringLiteral("FillOGGTab")}, one},
        {"tags XML", mvMTTags, {tagsXml}, false, {QStringLiteral("TagsShowTab")}, shown + QStringLiteral("t.xml")},
        {"tags XML appended", mvMTTags, {tagsXml}, true, {QStringLiteral("LoadTagsXmlIntoTab")}, one},
    };
    if (!mkv.isEmpty()) {
        // The chapters are new to the Matroska editor and are loaded. The tags are already in a
        // tab of the tags editor, so that tab is shown and they are not read again.
        cases.append({"a Matroska file whose tags are open", mvMatroska, {mkv}, false,
                      {QStringLiteral("LoadChaptersFromParser"), QStringLiteral("TagsShowTab")}, one});
        cases.append({"the same through mkvextract", mvMatroska, {mkv}, false,
                      {QStringLiteral("LoadChaptersXml"), QStringLiteral("TagsShowTab")}, one, false});
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        g_received.clear();
        dialogs.messages.clear();
        // Set again for each row with the Matroska file included, which is what the last two rows
        // depend on.
        tags.open = {tagsXml, mkv};
        loader->Loader.UseMatroskaParser = c.parser;
        // The tags load is called directly and not through the active editor.
        if (c.editor == mvMTTags)
            Wait([&] { loader->LoadTags(c.files, c.append); });
        else
            Load(c.editor, c.files, c.append);
        EXPECT_EQ(Calls(), c.calls);
        EXPECT_EQ(StatusText(), c.status);
        EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('\n').toStdString();
    }
    loader->Loader.UseMatroskaParser = true;
    if (mkv.isEmpty())
        return;
    // The chapters of the Matroska file open in a tab: nothing is read again.
    matroska.open = {mkv};
    g_received.clear();
    Load(mvMatroska, {mkv});
    EXPECT_EQ(Calls(), QStringList{QStringLiteral("MatroskaShowTab")});
    // The status names the tab and says nothing of a load.
    EXPECT_EQ(StatusText(), shown + QStringLiteral("movie.mkv"));
}

// A drop is decided by three things: the active editor, the control under the mouse and the kind
// of path. Each row fixes these and names the one call that must result.
TEST_F(EditorLoaderTest, DropsAreRoutedByEditorAndTarget)
{
    const QString ogg = File(QStringLiteral("a.txt"), OggText);
    const QString wav = File(QStringLiteral("music.wav"), "x");
    const QString sub = File(QStringLiteral("s.srt"), "x");
    // The PLAYLIST folder is what makes this a disc; its content is not needed, because only the
    // path is handed on.
    const QString bdRoot = dir + QStringLiteral("/disc");
    QDir().mkpath(bdRoot + QStringLiteral("/BDMV/PLAYLIST"));
    const QString out = dir + QStringLiteral("/out");
    QDir().mkpath(out);
    const struct
    {
        TMorvanes editor;
        TFeatureTool tool;
        // The control's name, then the flag that asks for appending. An empty name is a drop
        // beside the controls listed here.
        TDropTarget target;
        QString path;
        QString call;
        bool append;
    } cases[] = {
        {mvOGG, ftNone, {{}, true}, ogg, QStringLiteral("FillOGGTab"), true},
        {mvOGG, ftNone, {QStringLiteral("Pan_Any"), false}, ogg, QStringLiteral("FillOGGTab"), false},
        {mvMatroska, ftNone, {QStringLiteral("LaE_mV_XML_Edition_Duration"), false}, ogg, QStringLiteral("LoadEditionDurationFromFile"), false},
        {mvMatroska, ftNone, {QStringLiteral("SpB_ChapSet_Matroska_Chapter_SegmentLinkingOpen"), false}, ogg, QStringLiteral("LoadSegmentUIDFromFile"), false},
        {mvMatroska, ftNone, {QStringLiteral("VST_ChapSet_Matroska_ChapterTrackUIDs"), false}, ogg, QStringLiteral("LoadTrackUIDsFromFile"), false},
        {mvAVCHD, ftNone, {QStringLiteral("SpB_AVCHD_Thumbnail_Movie"), false}, ogg, QStringLiteral("LoadMovieDurationFromFile"), false},
        {mvOGG, ftNone, {QStringLiteral("SpB_AVCHD_Thumbnail_Movie"), false}, ogg, QStringLiteral("LoadMovieDurationFromFile"), false},
        {mvConverter, ftNone, {QStringLiteral("SpB_mV_Convert_OutFolder"), false}, out, QStringLiteral("SetOutFolder"), false},
        {mvConverter, ftNone, {}, wav, QStringLiteral("SetCueAudioFile"), false},
        {mvConverter, ftNone, {}, ogg, QStringLiteral("ConverterLoad"), false},
        {mvBD2mkv, ftNone, {}, sub, QStringLiteral("LoadSubtitleFile"), false},
        {mvBD2mkv, ftNone, {QStringLiteral("SpB_D2m_BD_PathTarget"), false}, out, QStringLiteral("SetTargetPath"), false},
        {mvBD2mkv, ftNone, {}, bdRoot, QStringLiteral("SetSourcePath"), false},
        {mvBD2mkv, ftNone, {}, out, QStringLiteral("SetTargetPath"), false},
        {mvSettings, ftNone, {QStringLiteral("LaE_Set_MKVToolNix"), false}, out, QStringLiteral("LocateExternalTools"), false},
    };
    // Sound files are taken as the audio of a cue sheet, so the converter's output format has to
    // be one for the row with music.wav.
    converter.format = cfCueSheet_cue;
    for (const auto &c : cases) {
        g_received.clear();
        ActiveEditor = c.editor;
        ActiveFeatureTool = c.tool;
        Wait([&] { loader->LoadDroppedFiles({c.path}, c.target); });
        // Exactly one call, so a file dropped on a field is not loaded as chapters as well.
        ASSERT_EQ(g_received.size(), 1) << c.call.toStdString();
        EXPECT_EQ(g_received.first().Call, c.call);
        // Append is expected in the first row alone, where the target asks for it.
        EXPECT_EQ(g_received.first().Append, c.append) << c.call.toStdString();
        if (c.call == QLatin1String("ConverterLoad"))
            converter.format = cfOGG_txt;
    }
    // The record still holds the last row: index 0 and the name of the field that was dropped on.
    EXPECT_EQ(g_received.first().Extra, QStringLiteral("0 LaE_Set_MKVToolNix"));

    // A running conversion takes no folder; a BDMV folder without PLAYLIST loads nothing.
    bd.running = true;
    g_received.clear();
    ActiveEditor = mvBD2mkv;
    // The same folder was taken as the target in a row above, so the running conversion is what
    // keeps it out.
    loader->LoadDroppedFiles({out}, {});
    EXPECT_TRUE(g_received.isEmpty());
    QDir().mkpath(dir + QStringLiteral("/bare/BDMV"));
    ActiveEditor = mvOGG;
    loader->LoadDroppedFiles({dir + QStringLiteral("/bare")}, {});
    EXPECT_TRUE(g_received.isEmpty());
    // Folders that bring nothing are passed over without a box.
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(EditorLoaderTest, CommandLinePathsAndClipboard)
{
    const QString a = File(QStringLiteral("a.txt"), OggText), b = File(QStringLiteral("b.txt"), OggText);
    ActiveEditor = mvOGG;
    // One argument may hold several paths separated by a bar, and both are loaded.
    Wait([&] { loader->LoadCommandLinePath(a + '|' + b); });
    EXPECT_EQ(Calls(), (QStringList{QStringLiteral("FillOGGTab"), QStringLiteral("FillOGGTab")}));
    g_received.clear();
    // Two names in one argument, neither of which exists, so nothing reaches the editor.
    loader->LoadCommandLinePath(dir + QStringLiteral("/x.txt|") + dir + QStringLiteral("/y.txt"));
    // A bar at the start makes the first part empty. Nothing is loaded then, although the file
    // after the bar exists.
    loader->LoadCommandLinePath(QLatin1Char('|') + a);
    EXPECT_TRUE(g_received.isEmpty());

    QString clipboard = QString::fromLatin1(OggText);
    // Refers to the local string, so changing that string changes what the loader finds in the
    // clipboard.
    loader->ClipboardText = [&] { return clipboard; };
    // The text that loads from a file as OGG chapters is not accepted from the clipboard, and the
    // status says so.
    loader->LoadFromClipboard(false);
    EXPECT_TRUE(g_received.isEmpty());
    EXPECT_EQ(StatusText(), QStringLiteral("No valid chapter format was found in the clipboard."));
    EXPECT_EQ(StatusColor(), StatusColorError);
    // A layout that is accepted: on each line a time, a colon, a language and the name.
    clipboard = QStringLiteral("00:00:00.000                : en:Intro\n00:01:00.000                : en:Main\n");
    loader->LoadFromClipboard(true);
    ASSERT_EQ(Calls(), QStringList{QStringLiteral("FillOGGTab")});
    EXPECT_TRUE(g_received.first().Append);
    EXPECT_EQ(g_received.first().Chapters.size(), 2);
    EXPECT_EQ(StatusText(), QStringLiteral("Chapters successfully loaded from clipboard."));
    clipboard.clear();
    SetStatusText(StatusColorIdle, QString());
    // An empty clipboard is no error: the status, emptied just before, must stay empty.
    loader->LoadFromClipboard(false);
    EXPECT_EQ(StatusText(), QString());
}

// Files opened together from the command line (or handed over by a second start) are one load:
// what could not be read is listed in one box, not in a box each, and the rest loads.
TEST_F(EditorLoaderTest, CommandLineFilesThatCannotBeReadShareOneBox)
{
    QStringList paths, names;
    // Six files of the same kind, so a box for each would be noticed at once in the number of
    // messages.
    for (int i = 0; i < 6; ++i) {
        names << QStringLiteral("broken%1.xml").arg(i);
        paths << File(names.last(), "<Chapters><EditionEntry>");
    }
    names << QStringLiteral("broken.mkv");
    paths << File(names.last(), "not Matroska at all");
    // A folder with nothing in it belongs on the list too, and must not end the load of the
    // others.
    ASSERT_TRUE(QDir().mkpath(dir + QStringLiteral("/nothing-to-open")));
    names << QStringLiteral("nothing-to-open");
    paths << dir + QStringLiteral("/nothing-to-open");
    // Between the broken files, with three before it and the rest after, so it loads only if the
    // failures before it don't end the load.
    paths.insert(3, File(QStringLiteral("good.txt"), OggText));
    ActiveEditor = mvOGG;
    Wait([&] { loader->LoadCommandLinePaths(paths); });
    // One box for eight problems, and it has to name each of them.
    ASSERT_EQ(dialogs.messages.size(), 1);
    for (const QString &name : names)
        EXPECT_TRUE(dialogs.messages.first().contains(name)) << name.toStdString();
    EXPECT_EQ(Calls(), QStringList{QStringLiteral("FillOGGTab")});
}

namespace {

// Answers every dialog with the prepared choice and remembers where it started.
struct ScriptedFileDialogs : IFileDialogRunner
{
    QStringList files;
    QString folder;
    QString startedIn;
    bool Run(TFileDialog &dialog) override
    {
        startedIn = dialog.InitialDir;
        // A folder dialog gives its choice in FileName, a file dialog in Files. An empty choice
        // counts as cancelled in both.
        if (dialog.Mode == TFileDialogMode::Folder) {
            dialog.FileName = folder;
            return !folder.isEmpty();
        }
        dialog.Files = files;
        return !files.isEmpty();
    }
};

} // namespace

TEST_F(EditorLoaderTest, OpenDialogsByEditor)
{
    TFileDialog open{TFileDialogMode::Open}, save{TFileDialogMode::Save}, folder{TFileDialogMode::Folder};
    // The dialogs and the runner are locals of this test, so their registration is taken back at
    // the end.
    ShellDialogs() = TShellDialogs{&open, &save, &folder};
    ScriptedFileDialogs runner;
    SetFileDialogRunner(&runner);
    const QString a = File(QStringLiteral("a.txt"), OggText);
    const QString tagsXml = File(QStringLiteral("t.xml"), "<?xml version=\"1.0\"?><Tags><Tag/></Tags>");

    // The folder that the Matroska editor used last has to be where the dialog starts.
    matroska.SetLastDir(dir);
    ActiveEditor = mvMatroska;
    runner.files = {a};
    // The argument is the append flag, which must reach the editor through the dialog and the
    // load.
    loader->OpenFiles(true);
    EXPECT_EQ(runner.startedIn, dir);
    ASSERT_EQ(Calls(), QStringList{QStringLiteral("AddSimpleChapsToMatroska")});
    EXPECT_TRUE(g_received.first().Append);

    g_received.clear();
    // The same command in the tags editor loads tags, so the active editor decides what an opened
    // file is taken for.
    ActiveEditor = mvMTTags;
    runner.files = {tagsXml};
    loader->OpenFiles(false);
    EXPECT_EQ(Calls(), QStringList{QStringLiteral("LoadTagsXmlIntoTab")});

    // A disc folder: its title sets go to the disc-files panel; an empty folder does nothing.
    g_received.clear();
    // Builds a disc folder with one title set inside VIDEO_TS, as on a DVD; the dialog is given
    // the folder above it.
    File(QStringLiteral("disc/VIDEO_TS/VTS_01_0.IFO"), "DVDVIDEO-VTS");
    ActiveEditor = mvOGG;
    runner.folder = dir + QStringLiteral("/disc");
    loader->OpenDiscFolder(false);
    EXPECT_EQ(Calls(), QStringList{QStringLiteral("ShowDVDFiles")});
    g_received.clear();
    QDir().mkpath(dir + QStringLiteral("/nothing"));
    runner.folder = dir + QStringLiteral("/nothing");
    loader->OpenDiscFolder(false);
    // No files stands for a cancelled dialog, which has to end without a load and without a box.
    runner.files.clear();
    loader->OpenFiles(false); // cancelled
    EXPECT_TRUE(g_received.isEmpty());
    EXPECT_TRUE(dialogs.messages.isEmpty());

    SetFileDialogRunner(nullptr);
    ShellDialogs() = TShellDialogs();
}
