// The conversion log: the line of every step on the DVD and on the Blu-ray side.
#include "common/TestSupport.h"
#include "disc2mkv/DiscLog.h"

#include <gtest/gtest.h>

// Table test with one row per step, holding the expected line of both sides. The row index has to
// equal the value of the step, which lets the test prove that no step is left out.
TEST(DiscLog, EveryStepOnBothSides)
{
    // The context carries a distinct value for each field that ends up in a line, so a mixed-up
    // field shows in the text. The angles stay at their defaults, and the title and playlist lines
    // therefore have no angle suffix.
    TDiscLogContext c;
    c.VtsNumberText = QStringLiteral("02");
    c.TitleNumber = 3;
    c.MenuUnitNumber = 1;
    c.MenuEntryNumber = 4;
    c.PlaylistName = QStringLiteral("00800.mpls");
    c.IdentifyError = QStringLiteral("identify failed");
    c.ErrorText = QStringLiteral("worker error");
    // The leading space belongs to the parameter, which is inserted as it stands. This is why the
    // VobID line has two spaces before the bracket: one from the fixed text and one from here.
    // Steps that take no parameter, such as the start of PgcDemux, ignore it.
    const QString p = QStringLiteral(" (id: 0x20)");

    // Expected text of one step on each side. Both texts are filled when the step is logged on
    // both sides, even if the wording is the same.
    struct Row {
        TLogTask task;
        const char *dvd;
        const char *bluray;
    };
    // Empty: the side logs nothing for the step.
    const Row rows[] = {
        {ltTitleStart, "{---------- IFO 02: Title 3 ----------}", ""},
        {ltPDMStart, "PgcDemux(Mod) start", ""},
        {ltPDMNoLog, "Abort: PgcDemux(Mod) Log file not found", ""},
        {ltNoTempFolder, "The temp folder could not be created. (id: 0x20)", "The temp folder could not be created. (id: 0x20)"},
        {ltPDMEnd, "Demux completed successfully", ""},
        {ltPDMLogParsing, "Log file parsing start", ""},
        {ltNoCopyIFO, "When copying the IFO file, an error has occurred.  --->    (id: 0x20)", ""},
        {ltDataVid, "Video data is processed", ""},
        {ltDataAud, "Audio data is processed", ""},
        {ltSubConvert, "Convert subtitle file (id: 0x20)", ""},
        {ltSubForced, "Extract forced subtitles (id: 0x20)", "Extract forced subtitles (id: 0x20)"},
        {ltNoSubFile, "", "BDSup2Sub has not created a new subtitle file."},
        {ltChapFile, "Chapter file was created successfully", "Chapter file was created successfully"},
        {ltDataAllTracks, "", "MTX processes all tracks data"},
        {ltTagsFile, "Tags file was created successfully", "Tags file was created successfully"},
        {ltNoTagsFile, "The Tags file could not be created", "The Tags file could not be created"},
        {ltMissingAudio, "In the VobID not all required audio tracks were found.", ""},
        {ltMTXoption, "MTX-options file has been successfully created", "MTX-options file has been successfully created"},
        {ltMTXoptionNO, "Could not create MTX-options file", "Could not create MTX-options file"},
        {ltMTXmerge, "MTX-MKVmerge file has been successfully created", "MTX-MKVmerge file has been successfully created"},
        {ltMTXmergeJoin, "MTX-MKVmerge-Join file has been successfully created",
         "MTX-MKVmerge-Join file has been successfully created"},
        {ltMTXcfg, "The mtxcfg file was created successfully.", "The mtxcfg file was created successfully."},
        {ltMuxMkManually, "The Matroska file can now be created manually.", "The Matroska file can now be created manually."},
        {ltMTXoptionJoin, "MTX-options-join file has been successfully created",
         "MTX-options-join file has been successfully created"},
        {ltMKVFile, "MKV file has been successfully created  --->    (id: 0x20)",
         "MKV file has been successfully created  --->    (id: 0x20)"},
        {ltMKVFileError, "MKV file could not be created", "MKV file could not be created"},
        {ltMKVmux, "MKV file mux start", "MKV file mux start"},
        {ltMKVjoin, "Join Matroska files start", "Join Matroska files start"},
        {ltMenuStart, "{---------- IFO 02: Menu 1.4 ----------}", ""},
        {ltBDS2Serror, "BDSup2Sub reported an error.", "BDSup2Sub reported an error."},
        {ltBDS2Swarn, "BDSup2Sub reported at least one warning.", "BDSup2Sub reported at least one warning."},
        {ltMultiSegMap, "Multi-Edition segment map is created", "Multi-Edition segment map is created"},
        {ltDemuxMain, "Demux main edition", ""},
        {ltDemuxVobID, "------- Demux VobID:  (id: 0x20) -------", ""},
        {ltNoCopyDummy, "The dummy subtitle file could not be copied.  --->    (id: 0x20)", ""},
        {ltDummySub, "Missing subtitle is replaced by dummy file (id: 0x20)", ""},
        {ltMTXIdentifyError, "", "identify failed"},
        {ltmplsStart, "", "{------------------- mpls 00800.mpls -------------------}"},
        {lteac3to_m2stScan, "", "eac3to scans the used m2ts files: 0%"},
        {lttsMuxeR_mplsScan, "", "tsMuxeR scans the mpls file"},
        {ltErrorText, "", "worker error"},
        {ltQPFile, "The QP-file was created successfully.", "The QP-file was created successfully."},
        {ltNoTargetFolder, "The target folder no longer exists.", "The target folder no longer exists."},
    };
    // Has to hold before the loop: a step added to the enumeration without a row here stops the
    // test at once.
    ASSERT_EQ(std::size(rows), size_t(LogTaskCount));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row &r = rows[i];
        // Together with the size check this proves that each step from 0 to LogTaskCount - 1
        // occurs exactly once. It is an assertion because after one shifted row the later
        // comparisons would only produce follow-up errors.
        ASSERT_EQ(int(r.task), int(i)) << "rows follow the order of the steps";
        // The same parameter and context go to both sides, so a difference between the two lines
        // comes from the side alone. The step's name is added to the message because the row index
        // would say little.
        EXPECT_EQ(BuildLogLine(TDiscLogSide::DVD, r.task, p, c), QString::fromUtf8(r.dvd)) << LogTaskName(r.task).toStdString();
        EXPECT_EQ(BuildLogLine(TDiscLogSide::Bluray, r.task, p, c), QString::fromUtf8(r.bluray))
            << LogTaskName(r.task).toStdString();
    }
    // Checks the upper end of the name table: the last step still has its name, and the value just
    // after it gives an empty text instead of reading past the end.
    EXPECT_EQ(LogTaskName(ltNoTargetFolder), "ltNoTargetFolder");
    EXPECT_EQ(LogTaskName(TLogTask(LogTaskCount)), "");
}

// Covers what the table leaves out: angle suffixes, an empty parameter, empty free texts, a step
// value outside the range and the time stamp.
TEST(DiscLog, ParametersAnglesAndStamps)
{
    TDiscLogContext c;
    c.VtsNumberText = QStringLiteral("01");
    c.TitleNumber = 2;
    // The DVD side shows the angle for a title with several angles: count 3 and number 2 give
    // "Title 2(Angle 2)". The table test sets neither field and gets the bare title.
    c.AngleCount = 3;
    c.AngleNumber = 2;
    c.PlaylistName = QStringLiteral("00001.mpls");
    c.PlaylistAngle = 2;
    EXPECT_EQ(BuildLogLine(TDiscLogSide::DVD, ltTitleStart, {}, c), "{---------- IFO 01: Title 2(Angle 2) ----------}");
    EXPECT_EQ(BuildLogLine(TDiscLogSide::Bluray, ltmplsStart, {}, c),
              "{------------------- mpls 00001.mpls(Angle 2) -------------------}");
    // Playlist angle 1 is written like a playlist without angles, so only the second angle in the
    // check above gets a suffix.
    c.PlaylistAngle = 1;
    EXPECT_EQ(BuildLogLine(TDiscLogSide::Bluray, ltmplsStart, {}, c),
              "{------------------- mpls 00001.mpls -------------------}");

    // The arrow only comes with a parameter; free texts that are empty give no line.
    EXPECT_EQ(BuildLogLine(TDiscLogSide::DVD, ltMKVFile, {}, c), "MKV file has been successfully created");
    // Neither ErrorText nor IdentifyError is set in this context, so both steps have nothing to
    // say and give an empty line rather than a bare prefix.
    EXPECT_EQ(BuildLogLine(TDiscLogSide::Bluray, ltErrorText, {}, c), "");
    EXPECT_EQ(BuildLogLine(TDiscLogSide::Bluray, ltMTXIdentifyError, {}, c), "");
    // A value below the first step gives an empty line too.
    EXPECT_EQ(BuildLogLine(TDiscLogSide::DVD, TLogTask(-1), {}, c), "");

    // Hours, minutes and seconds are padded to two digits, 7:5:9 becoming 07:05:09, and "> "
    // separates the stamp from the text.
    EXPECT_EQ(StampLogLine("MKV file mux start", QTime(7, 5, 9)), "07:05:09> MKV file mux start");
}
