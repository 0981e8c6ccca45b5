/*
 * Keeps multiAVCHD chapter lists, in which a chapter carries a second time for its thumbnail.
 * TAVCHDChapters gives the shared flat editor its record rules for new, series, imported and
 * exported chapters, while TAVCHD serves the edit fields and the thumbnail generator on top of it.
 * Both take the thumbnail mode and durations from TAVCHDSettings. A time is held twice, as
 * nanoseconds and as text: typing changes the text alone, and leaving the field brings the two
 * back together.
 */
#include "AvchdEditor.h"

#include "FlatEditorTools.h"
#include "settings/SettingsKeysInterface.h"
#include "shell/BarsInterface.h"
#include "shell/MkvToolNixResult.h"

#include <cmath>

TAVCHDSettings &AVCHDSettings()
{
    // Built on the first call and shared from then on; the default arguments in the header refer
    // to this one object.
    static TAVCHDSettings settings;
    return settings;
}

void RegisterAVCHDSettings(TSettingsRegistry &registry, TAVCHDSettings &s)
{
    // The array indexes follow the column numbers, 0 number to 6 thumbnail. ColPos[0] has no key
    // because that column is fixed, and ColShow[1] and ColShow[2] have none because time and name
    // 1 are always shown.
    registry.BindTable(
        QStringLiteral("ChapEdit_AVCHD"),
        {
            {"autoChapNamed", BindVar(s.Names.autoChapNamed)},
            {"autoChapName1", BindVar(s.Names.autoChapName1)},
            {"autoChapName2", BindVar(s.Names.autoChapName2)},
            {"autoChapName3", BindVar(s.Names.autoChapName3)},
            {"autoChapName4", BindVar(s.Names.autoChapName4)},
            {"autoChapNameFirst", BindVar(s.Names.autoChapNameFirst)},
            {"autoChapNumbered", BindVar(s.Names.autoChapNumbered)},
            {"autoChapNumLenght", BindVar(s.Names.autoChapNumLenght)},
            {"autoFirstChap", BindVar(s.autoFirstChap)},
            {"autoChapTime_itLast", BindVar(s.autoChapTime_itLast)},
            {"autoChapTimeDuration", BindVar(s.autoChapTimeDuration)},
            {"autoThumbnail", BindVar(s.autoThumbnail)},
            {"ThumbnailMode", BindEnum(s.ThumbnailMode, {"tmTimeMiddle", "tmTimeMiddleMovieDuration", "tmVariableDuration"})},
            {"ThumbnailMovieDuration", BindVar(s.ThumbnailMovieDuration)},
            {"ThumbnailVariableDuration", BindVar(s.ThumbnailVariableDuration)},
            {"ThumbnailStartFirst", BindVar(s.ThumbnailStartFirst)},
            {"ColResizeAll", BindVar(s.ColResizeAll)},
            {"ColWidthChapNumber", BindVar(s.ColWidth[0])},
            {"ColWidthChapTime", BindVar(s.ColWidth[1])},
            {"ColWidthChapName1", BindVar(s.ColWidth[2])},
            {"ColWidthChapName2", BindVar(s.ColWidth[3])},
            {"ColWidthChapName3", BindVar(s.ColWidth[4])},
            {"ColWidthChapName4", BindVar(s.ColWidth[5])},
            {"ColWidthThumbnail", BindVar(s.ColWidth[6])},
            {"ColPosChapTime", BindVar(s.ColPos[1])},
            {"ColPosChapName1", BindVar(s.ColPos[2])},
            {"ColPosChapName2", BindVar(s.ColPos[3])},
            {"ColPosChapName3", BindVar(s.ColPos[4])},
            {"ColPosChapName4", BindVar(s.ColPos[5])},
            {"ColPosThumbnail", BindVar(s.ColPos[6])},
            {"ColShowChapNumber", BindVar(s.ColShow[0])},
            {"ColShowChapName2", BindVar(s.ColShow[3])},
            {"ColShowChapName3", BindVar(s.ColShow[4])},
            {"ColShowChapName4", BindVar(s.ColShow[5])},
            {"ColShowThumbnail", BindVar(s.ColShow[6])},
            {"LastDir", BindVar(s.LastDir)},
        });
}

int AVCHDName1Width(const TAVCHDSettings &s, int sheetWidth)
{
    // The time column counts without a check since it cannot be hidden, and column 2 is left out
    // because its width is the one sought. With the default settings rest is 100 + 80 + 4 * 100 =
    // 580.
    int rest = s.ColWidth[1];
    for (int c : {0, 3, 4, 5, 6})
        if (s.ColShow[c])
            rest += s.ColWidth[c];
    return FlatNameColumnWidth(sheetWidth, rest, 100);
}

// A sum of 5 gives 2.5 and so 2, a sum of 7 gives 3.5 and so 4. The sum passes through a double,
// which is exact up to 2^53 nanoseconds, about 104 days.
qint64 HalfSumRounded(qint64 a, qint64 b)
{
    // nearbyint rounds in the default mode: to nearest, ties to even.
    return qint64(std::nearbyint(double(a + b) * 0.5));
}

// Works forward from start and reads chapter times but no thumbnails, so a second run with the
// same settings gives the same result. A negative start counts as 0; a start past the end changes
// nothing.
void ApplyThumbnailTimes(TAVCHDChapList &list, int start, const TAVCHDSettings &s)
{
    for (int i = qMax(0, start); i < list.Count(); ++i) {
        TAVCHDChapData &c = list.At(i);
        // Null for the last chapter, which the two middle modes must treat apart because it has no
        // next time.
        const TAVCHDChapData *n = list.Get(i + 1);
        qint64 t = 0;
        bool last = false;
        switch (s.ThumbnailMode) {
        case tmTimeMiddle:
            if (!n) {
                // Without a next chapter there is no middle: the thumbnail sits on the chapter
                // itself and takes over its text as written, not reformatted.
                c.ThumbnailTime = c.Time;
                c.ThumbnailText = c.TimeText;
                return;
            }
            t = HalfSumRounded(c.Time, n->Time);
            break;
        case tmTimeMiddleMovieDuration:
            if (n) {
                t = HalfSumRounded(c.Time, n->Time);
            } else {
                // The movie's end stands in for the next chapter. In a movie of 120 minutes a last
                // chapter at 60 gets 90; one at 130 would get 125, which lies past the end, so it
                // falls back to its own 130.
                t = HalfSumRounded(c.Time, s.ThumbnailMovieDuration);
                if (t > s.ThumbnailMovieDuration)
                    t = c.Time;
                last = true;
            }
            break;
        // Needs no next chapter, so the last one is treated like the rest: with the default offset
        // 00:05:00 gives 00:05:01.
        case tmVariableDuration: t = c.Time + s.ThumbnailVariableDuration; break;
        }
        c.ThumbnailTime = t;
        c.ThumbnailText = NsToTimeText(t, tfHHMMSSMS);
        if (last)
            return;
    }
}

// ---- records ---------------------------------------------------------------------------------

QString TAVCHDChapters::RecordName(const TAVCHDChapData &r, int line) const
{
    switch (line) {
    case 1: return r.Name1;
    case 2: return r.Name2;
    case 3: return r.Name3;
    case 4: return r.Name4;
    default: return QString();
    }
}

// Name lines count from 1, as in RecordName; another number leaves the record as it was.
void TAVCHDChapters::SetRecordName(TAVCHDChapData &r, int line, const QString &name) const
{
    switch (line) {
    case 1: r.Name1 = name; break;
    case 2: r.Name2 = name; break;
    case 3: r.Name3 = name; break;
    case 4: r.Name4 = name; break;
    default: break;
    }
}

// Builds one chapter of a series whose chapters lie d apart, so time + d is where the next one
// will start. Unless the chapter is appended with automatic thumbnails on, its thumbnail equals
// its own time.
TAVCHDChapData TAVCHDChapters::SeriesRecord(int row, qint64 time, qint64 d, bool appended, bool last) const
{
    const TAVCHDSettings &s = m_avchd;
    TAVCHDChapData r;
    r.Number = QString::number(row + 1);
    r.Time = time;
    r.TimeText = NsToTimeText(time, tfHHMMSSMS);
    AVCHDAutoChapterName(s.Names, r);
    qint64 thumb = time;
    if (appended && s.autoThumbnail) {
        switch (s.ThumbnailMode) {
        case tmTimeMiddle:
            // At 300 s with d = 300 s the thumbnail lands on 450 s; the last chapter has nothing
            // to be halved against and keeps its own time.
            thumb = last ? time : HalfSumRounded(time, time + d);
            break;
        case tmTimeMiddleMovieDuration:
            if (!last) {
                thumb = HalfSumRounded(time, time + d);
            } else {
                // Same rule as in the generator: a middle beyond the movie's end means that the
                // chapter itself starts after it.
                thumb = HalfSumRounded(time, s.ThumbnailMovieDuration);
                if (thumb > s.ThumbnailMovieDuration)
                    thumb = time;
            }
            break;
        case tmVariableDuration: thumb = time + s.ThumbnailVariableDuration; break;
        }
    }
    r.ThumbnailTime = qMax<qint64>(0, thumb);
    r.ThumbnailText = NsToTimeText(r.ThumbnailTime, tfHHMMSSMS);
    return r;
}

// Complements SeriesRecord, which sets the thumbnails of the new chapters only. The chapter that
// was last so far now has a successor d later, so its old thumbnail no longer fits. In the
// variable mode a thumbnail does not depend on the next chapter and stays.
void TAVCHDChapters::BeforeSeriesAppend(TAVCHDChapList &list, qint64 d) const
{
    const TAVCHDSettings &s = m_avchd;
    if (list.IsEmpty() || !s.autoThumbnail || s.ThumbnailMode == tmVariableDuration)
        return;
    // The former last chapter's thumbnail moves to the middle of its span.
    TAVCHDChapData &last = list.At(list.Count() - 1);
    last.ThumbnailTime = qMax<qint64>(0, HalfSumRounded(last.Time, last.Time + d));
    last.ThumbnailText = NsToTimeText(last.ThumbnailTime, tfHHMMSSMS);
}

// Answers whether the action was handled; what is not special to this editor goes on to the shared
// one.
bool TAVCHDChapters::RunTreeAction(const QString &action)
{
    if (action == QLatin1String("Thumbnail Time Generator")) {
        View().OpenThumbnailGenerator();
        return true;
    }
    return TFlatEditor::RunTreeAction(action);
}

// Makes the record for a chapter at row. When it is appended with a time, it starts
// autoChapTimeDuration after its predecessor, and in the middle modes the predecessor's thumbnail
// is changed too, so the call can alter an existing row. Without appendTimed the times keep the
// record's defaults.
TAVCHDChapData TAVCHDChapters::NewChapterRecord(Tab &tab, int row, bool appendTimed)
{
    const TAVCHDSettings &s = m_avchd;
    TAVCHDChapData r;
    r.Number = QString::number(row + 1);
    if (appendTimed && row > 0) {
        const TAVCHDChapData &p = tab.Chapters.At(row - 1);
        r.Time = p.Time + s.autoChapTimeDuration;
        r.ThumbnailTime = r.Time;
        if (s.autoThumbnail) {
            switch (s.ThumbnailMode) {
            case tmTimeMiddle:
            case tmTimeMiddleMovieDuration: {
                // A changed copy goes back through the model instead of being written into the
                // list directly. Chapters at 0 and 300 s put the predecessor's thumbnail at 150 s.
                TAVCHDChapData previous = p;
                previous.ThumbnailTime = qMax<qint64>(0, (p.Time + r.Time) / 2);
                previous.ThumbnailText = NsToTimeText(previous.ThumbnailTime, tfHHMMSSMS);
                tab.Model->SetRecord(row - 1, std::move(previous));
                if (s.ThumbnailMode == tmTimeMiddleMovieDuration) {
                    // The new chapter is now the last, so it is halved against the movie's end: at
                    // 300 s in a movie of 7200 s this gives 3750 s.
                    qint64 t = (r.Time + s.ThumbnailMovieDuration) / 2;
                    if (t > s.ThumbnailMovieDuration)
                        t = r.Time;
                    r.ThumbnailTime = qMax<qint64>(0, t);
                }
                break;
            }
            case tmVariableDuration: r.ThumbnailTime = r.Time + s.ThumbnailVariableDuration; break;
            }
        }
    } else if (appendTimed && s.autoThumbnail) {
        // The only chapter of its tab.
        switch (s.ThumbnailMode) {
        case tmTimeMiddle: r.ThumbnailTime = 0; break;
        // The chapter is taken to start at 0, so the middle is half the movie: one hour for the
        // default of two.
        case tmTimeMiddleMovieDuration: r.ThumbnailTime = qMax<qint64>(0, s.ThumbnailMovieDuration / 2); break;
        case tmVariableDuration: r.ThumbnailTime = s.ThumbnailVariableDuration; break;
        }
    }
    r.TimeText = NsToTimeText(r.Time, tfHHMMSSMS);
    r.ThumbnailText = NsToTimeText(r.ThumbnailTime, tfHHMMSSMS);
    AVCHDAutoChapterName(s.Names, r);
    return r;
}

// Turns a loaded list into rows numbered from firstRow + 1, so chapters appended after five
// existing ones (firstRow 5) start at number 6.
std::vector<TAVCHDChapData> TAVCHDChapters::RecordsFromList(const TSimpleChaps &list, int firstRow) const
{
    std::vector<TAVCHDChapData> records;
    records.reserve(size_t(list.Count()));
    // Only a multiAVCHD list carries thumbnails, in the end time fields of its chapters. In other
    // formats those fields are not thumbnails, so the row starts with a zero text instead.
    const bool thumbnails = list.Format == cfmultiAVCHD_txt;
    for (int i = 0; i < list.Count(); ++i) {
        const TChapterData &c = *list.GetChapter(i);
        TAVCHDChapData r;
        r.Number = QString::number(firstRow + i + 1);
        r.Time = c.StartNs;
        r.TimeText = NsToTimeText(c.StartNs, tfHHMMSSMS);
        r.Name1 = c.Name1;
        r.Name2 = c.Name2;
        r.Name3 = c.Name3;
        r.Name4 = c.Name4;
        if (thumbnails) {
            r.ThumbnailTime = c.EndTimeNs;
            r.ThumbnailText = c.EndTimeText;
        } else {
            r.ThumbnailText = QStringLiteral("00:00:00.000");
        }
        records.push_back(std::move(r));
    }
    return records;
}

QString TAVCHDChapters::CaptionForList(const TSimpleChaps &list) const
{
    const QString caption = list.FileName.isEmpty() ? NewFileText() : QFileInfo(list.FileName).fileName();
    return caption + ListCaptionSuffix(list);
}

// Reverse of RecordsFromList, with the thumbnail going into the end time. The nanoseconds are
// parsed from the texts and not copied from the record, because ChapterTimeChange may have changed
// a text whose number has not followed yet.
void TAVCHDChapters::ChapterFromRecord(const TAVCHDChapData &r, TChapterData &chapter) const
{
    chapter.Name1 = r.Name1;
    chapter.Name2 = r.Name2;
    chapter.Name3 = r.Name3;
    chapter.Name4 = r.Name4;
    chapter.TimeText = r.TimeText;
    chapter.StartNs = TimeTextToNs(r.TimeText, tfHHMMSSMS);
    chapter.EndTimeText = r.ThumbnailText;
    chapter.EndTimeNs = TimeTextToNs(r.ThumbnailText, tfHHMMSSMS);
}

// ---- the controller ----------------------------------------------------------------------------

TAVCHD::TAVCHD(TAVCHDSettings &settings)
    : TFlatChapterEditor(settings, mvAVCHD, QStringLiteral("multiAVCHD Chapters"))
{
    // LoadSystem is looked up at each call, not when the editor is built. Without it the callback
    // still runs, so the asker gets an answer in either case.
    PlayTimeOf = [](const QString &file, std::function<void(const TFileData &)> then) {
        if (::LoadSystem)
            ::LoadSystem->GetPlayTimeThen(file, nullptr, std::move(then));
        else
            then(TFileData{0, 1, QString(), QString()});
    };
}

TAVCHD::~TAVCHD() = default;

void TAVCHD::ShowFieldHelp(QObject *control)
{
    if (!control)
        return;
    const QString name = control->objectName();
    static const QList<QPair<QString, int>> help = {
        {QStringLiteral("SpB_AVCHD_ThumbnailGenerator"), 98},    {QStringLiteral("SpB_AVCHD_Thumbnail_Movie"), 97},
        {QStringLiteral("RaB_AVCHD_Thumbnail_Middle"), 99},      {QStringLiteral("RaB_AVCHD_Thumbnail_MiddleMovie"), 100},
        {QStringLiteral("RaB_AVCHD_Thumbnail_Variable"), 101},   {QStringLiteral("SpE_mV_AVCHD_ChapName1Favs"), 110},
        {QStringLiteral("SpE_mV_AVCHD_ChapName2Favs"), 110},     {QStringLiteral("SpE_mV_AVCHD_ChapName3Favs"), 110},
        {QStringLiteral("SpE_mV_AVCHD_ChapName4Favs"), 110}};
    if (name == QLatin1String("SpB_mV_AVCHD_DelChapsByDupTimes")) {
        ShowHelpText(LangHelpText(262), true);
        return;
    }
    // Inside the loop control is the listed name and hides the parameter. A name that is not in
    // the list shows nothing.
    for (const auto &[control, text] : help)
        if (control == name)
            ShowHelpText(LangHelpText(text));
}

// Runs while the user types, so even an unfinished text is stored; the nanoseconds wait for
// ChapterTimesExit. The answer tells whether the notation is known, also when no chapter has the
// focus.
bool TAVCHD::ChapterTimeChange(bool thumbnail, const QString &text)
{
    const bool valid = DetectTimeFormat(text) != tfUnknown;
    auto *t = m_core.Current();
    const TAVCHDChapData *r = m_core.FocusedRecord();
    if (!r)
        return valid;
    TAVCHDChapData changed = *r;
    (thumbnail ? changed.ThumbnailText : changed.TimeText) = text;
    t->Model->SetRecord(t->Focused, std::move(changed));
    return valid;
}

void TAVCHD::ChapterNameChange(int line, const QString &text)
{
    auto *t = m_core.Current();
    const TAVCHDChapData *r = m_core.FocusedRecord();
    if (!r)
        return;
    TAVCHDChapData changed = *r;
    m_core.SetRecordName(changed, line, text);
    t->Model->SetRecord(t->Focused, std::move(changed));
}

// Settles what ChapterTimeChange left open. A readable text sets the nanoseconds; an unreadable
// one is replaced by the text of the last good time, and the edit is asked to take the focus back.
QString TAVCHD::ChapterTimesExit(bool thumbnail, const QString &text, bool &refocus)
{
    refocus = false;
    auto *t = m_core.Current();
    const TAVCHDChapData *r = m_core.FocusedRecord();
    if (!r)
        return text;
    TAVCHDChapData changed = *r;
    // Both are references into changed, so the assignments below fill in the record that is stored
    // at the end.
    qint64 &time = thumbnail ? changed.ThumbnailTime : changed.Time;
    QString &timeText = thumbnail ? changed.ThumbnailText : changed.TimeText;
    const TTimeFormat format = DetectTimeFormat(text);
    if (format != tfUnknown) {
        time = TimeTextToNs(text, format);
        // HH:MM:SS with up to three decimals stays as typed; every other notation is rewritten.
        timeText = format == tfHHMMSSMS ? text : NsToTimeText(time, tfHHMMSSMS);
    } else {
        ShowTimeFormatHelp();
        timeText = NsToTimeText(time, tfHHMMSSMS);
        refocus = true;
    }
    // Copied before the move below, which would leave timeText referring to a record already given
    // away.
    const QString shown = timeText;
    t->Model->SetRecord(t->Focused, std::move(changed));
    return shown;
}

// Changes no setting; that is left to ThumbnailTimeExit. A dropped file shows up as its URI in the
// text, and the edit is then told to show the current duration again.
TDurationEditState TAVCHD::ThumbnailTimeChange(bool movie, const QString &text) const
{
    TDurationEditState state;
    if (DetectTimeFormat(text) != tfUnknown) {
        state.Valid = true;
    } else if (text.contains(QLatin1String("file:///"))) {
        state.Valid = true;
        state.Replace = true;
        state.Text = NsToTimeText(movie ? m_settings.ThumbnailMovieDuration : m_settings.ThumbnailVariableDuration);
    }
    return state;
}

QString TAVCHD::ThumbnailTimeExit(bool movie, const QString &text, bool &refocus)
{
    refocus = false;
    qint64 &value = movie ? m_settings.ThumbnailMovieDuration : m_settings.ThumbnailVariableDuration;
    const TTimeFormat format = DetectTimeFormat(text);
    // The setting keeps its former value, and that value is what the edit shows again.
    if (format == tfUnknown) {
        ShowTimeFormatHelp();
        refocus = true;
        return NsToTimeText(value);
    }
    value = TimeTextToNs(text, format);
    return format == tfHHMMSSNS ? text : NsToTimeText(value);
}

void TAVCHD::ApplyThumbnailTimes()
{
    auto *t = m_core.Current();
    if (!t || t->Chapters.IsEmpty())
        return;
    // Rows before start keep their thumbnails: with ThumbnailStartFirst off and row 3 focused,
    // rows 0 to 2 stay as they are. Without a focused row the whole list is done.
    const int start = m_settings.ThumbnailStartFirst || t->Focused < 0 ? 0 : t->Focused;
    m_core.ChangeRecords(m_core.TabIndex, [&](TAVCHDChapList &list) { ::ApplyThumbnailTimes(list, start, m_settings); });
    SetStatusText(StatusColorOK, LangDialogText(15), true);
}

void TAVCHD::CloseThumbnailGenerator() { m_core.View().CloseThumbnailGenerator(); }

void TAVCHD::LoadMovieDurationFromFile(const QString &file)
{
    const QString extension = QLatin1Char('.') + QFileInfo(file).suffix();
    if (!TLoadSystem::CheckFileExt(extension, fecPlayTime) || !PlayTimeOf)
        return;
    // The answer may arrive after this method has returned, and it uses this, so the editor must
    // still exist by then.
    PlayTimeOf(file, [this](const TFileData &data) { movieDurationRead(data); });
}

// Stores the duration if one was read. The stopped run and the absent program are dealt with
// first, since they need their own reactions and leave the setting alone.
void TAVCHD::movieDurationRead(const TFileData &data)
{
    if (data.ResultCode == PlayTimeStopped) {
        ShowStoppedToolRun(data.ErrorText);
        return;
    }
    if (data.ResultCode == PlayTimeNeedsProgram) {
        if (ISettings *settings = Features().Settings)
            settings->OpenSettingsPage(9);
        return;
    }
    const QString remark = data.ErrorText.isEmpty() ? data.Text : data.ErrorText;
    // A result code other than 0 is a failure only without a play time; with one, the duration is
    // used and the remark appears as a warning.
    if (data.ResultCode != 0 && data.PlayTime <= 0) {
        ShowErrorMessage(remark.isEmpty() ? LangDialogText(9) : remark);
        return;
    }
    m_settings.ThumbnailMovieDuration = data.PlayTime;
    if (MovieDurationChanged)
        MovieDurationChanged();
    if (data.ResultCode == 0)
        SetStatusText(StatusColorOK, LangDialogText(61), true);
    else
        SetStatusText(StatusColorWarning, LangDialogText(61) + QLatin1String(" -> ") + remark, true);
}

