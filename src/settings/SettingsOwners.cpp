/*
 * Connects section and key names of the settings file with the values that live in the language
 * lists, the shell, the loader, the frame-rate queue and the tool wrappers. A binding pairs a
 * getter with a setter, and one whose object may not exist is wrapped in While, so that the
 * registry does not hand it out until the object is there. Steps given to OnSectionRead act on a
 * section as a whole, after its single values went through their setters. The last function
 * compares a filled registry with the key table and reports what does not fit.
 */
#include "SettingsOwners.h"

#include "SettingsKeyTable.h"
#include "SettingsKeysInterface.h"

#include "base/Texts.h"
#include "langtags/LanguageLists.h"
#include "model/MatroskaChapters.h"
#include "model/TimesEx.h"
#include "shell/FileDialogs.h"
#include "shell/StatusBar.h"
#include "sources/ChapterConverter.h"
#include "sources/LoadSystem.h"
#include "sources/SourceFps.h"
#include "sources/tools/BDSup2Sub.h"
#include "sources/tools/DGIndexNV.h"
#include "sources/tools/MKVToolNix.h"
#include "sources/tools/PgcDemux.h"
#include "sources/tools/eac3to.h"
#include "sources/tools/tsMuxeR.h"

namespace {
// Section "BCP47": the dialog's position, the options and the three favourites lists. The
// position is written as the open dialog has it; the favourites go through their setters so
// that the lists' rows are looked up; the window's IETF boxes are filled once it is read.
void registerLanguageLists(TSettingsRegistry &r)
{
    // Makes the binding for one of the four position numbers: 0 is left, 1 top, 2 height and 3
    // width. The getter's switch and the setter's array must keep this same order.
    auto position = [](int which) {
        return BindInt(
            [which]() -> qint64 {
                switch (which) {
                case 0: return GetBCP47FormLeft();
                case 1: return GetBCP47FormTop();
                case 2: return GetBCP47FormHeight();
                default: return GetBCP47FormWidth();
                }
            },
            [which](qint64 v) {
                // The setter below takes the four numbers at once, while the file gives them one
                // key at a time. The other three are therefore filled in from the stored position:
                // with 10, 20, 300, 400 stored, reading FormTop as 120 passes on 10, 120, 300,
                // 400.
                int p[4] = {StoredBCP47FormLeft(), StoredBCP47FormTop(), StoredBCP47FormHeight(), StoredBCP47FormWidth()};
                p[which] = int(v);
                SetBCP47FormPosition(p[0], p[1], p[2], p[3]);
            });
    };
    r.BindTable(QStringLiteral("BCP47"),
                {
                    {"FormLeft", position(0)},
                    {"FormTop", position(1)},
                    {"FormHeight", position(2)},
                    {"FormWidth", position(3)},
                    {"CodesAtFirstPlace", BindBool(GetCodesAtFirstPlace, SetCodesAtFirstPlace)},
                    {"LangIETFFavs", BindList([] { return LangIETFFavs(); }, [](const QStringList &l) { LangIETFFavs() = l; })},
                    {"LanguageFavs", BindList([] { return LanguageFavs(); },
                                              [](const QStringList &l) {
                                                  // The list is assigned before the setter is called,
                                                  // since the call itself does not carry the names.
                                                  LanguageFavs() = l;
                                                  SetLanguageFavorites(QStringLiteral(","));
                                              })},
                    {"LanguagesOftenOnly", BindBool(GetLanguagesOftenOnly, SetLanguagesOftenOnly)},
                    {"Use_ISO639_3_and_5", BindBool(GetUseISO639_3and5, SetUseISO639_3and5)},
                    {"RegionFavs", BindList([] { return RegionFavs(); },
                                            [](const QStringList &l) {
                                                RegionFavs() = l;
                                                SetRegionFavorites(QStringLiteral(","));
                                            })},
                    {"RegionsOftenOnly", BindBool(GetRegionsOftenOnly, SetRegionsOftenOnly)},
                });
    // This has to wait for the end of the section, because the lists and the options that go with
    // them arrive as separate keys. Registering again under the name "langtags" replaces the step
    // instead of adding a second one.
    r.OnSectionRead(QStringLiteral("BCP47"), QStringLiteral("langtags"), [] {
        // The lists' owner may not exist when the section is read; the values are stored all the
        // same and only the filling is left out.
        if (TmV_BCP47 *lists = LanguageListsOwnerObject())
            lists->FillIETFLanguageCombos();
    });
}

// Binds the shell's values. BindVar and BindColorVar keep references to the variables, so these
// must live as long as the registry may use them. The section "Morvane" gets one more key from
// registerSources, so look in both places before adding a key to it.
void registerShell(TSettingsRegistry &r)
{
    r.BindTable(QStringLiteral("Morvane"),
                {
                    {"FontName", BindText([] { return FontName(); }, [](const QString &n) { SetFontName(n); })},
                    {"WarningOverrideFile", BindVar(WarningOverrideFile)},
                    {"ColorTimeError", BindColor(TimeErrorColor, SetTimeErrorColor)},
                    {"ColorTimeWarning", BindColor(TimeWarningColor, SetTimeWarningColor)},
                    {"ShowHelpStB", BindVar(ShowHelpStB)},
                });
    r.BindTable(QStringLiteral("Statusbar"),
                {
                    {"ColorDefault", BindColorVar(StatusColorDefault)},
                    {"ColorOK", BindColorVar(StatusColorOK)},
                    {"ColorHelp", BindColorVar(StatusColorHelp)},
                    {"ColorWarning", BindColorVar(StatusColorWarning)},
                    {"ColorError", BindColorVar(StatusColorError)},
                });
    // The colour bindings only write their variables. This step passes the default colour on to
    // the status line once the section is complete.
    r.OnSectionRead(QStringLiteral("Statusbar"), QStringLiteral("shell"),
                    [] { SetStatusColor(StatusColorDefault); });
}

// Binds the loader, the frame-rate queue and the external tools. The first two are objects reached
// through global pointers and need While; the tools' values go through free functions and are
// bound without a condition.
void registerSources(TSettingsRegistry &r)
{
    // Fields of the one loader and the one frame-rate queue, while they exist.
    auto loader = [] { return LoadSystem != nullptr; };
    // The getters and setters below use LoadSystem without testing it. They rely on the test in
    // `loader`, which isPresent asks first, so a new row for a loader field needs the same While
    // around it.
    r.BindTable(QStringLiteral("LOADING"),
                {
                    {"DGI_AVCKeyFrameOption",
                     While(loader, BindText([] { return MorvaneOptionName(LoadSystem->AVCKeyFrameOption); },
                                            [](const QString &n) {
                                                // The option is stored by name, so the file's text
                                                // is turned into the enumeration value here, and the
                                                // getter above does the reverse.
                                                LoadSystem->AVCKeyFrameOption = MorvaneOptionFromName(n, mvoASK);
                                            }))},
                    {"XML_useHiddenChaps", While(loader, BindBool([] { return LoadSystem->UseHiddenChaps; },
                                                                  [](bool v) { LoadSystem->UseHiddenChaps = v; }))},
                    {"XML_useDisabledChaps", While(loader, BindBool([] { return LoadSystem->UseDisabledChaps; },
                                                                    [](bool v) { LoadSystem->UseDisabledChaps = v; }))},
                    {"XML_useNestedChaps", While(loader, BindBool([] { return LoadSystem->UseNestedChaps; },
                                                                  [](bool v) { LoadSystem->UseNestedChaps = v; }))},
                });
    // The loader's share of the main and the Matroska editor's sections.
    r.BindTable(QStringLiteral("Morvane"),
                {{"mVMatroskaParser", While(loader, BindBool([] { return LoadSystem->UseMatroskaParser; },
                                                              [](bool v) { LoadSystem->UseMatroskaParser = v; }))}});
    // The section name is that of the Matroska editor, but the value is a field of the loader, so
    // this row follows the loader's existence and not the editor's.
    r.BindTable(QStringLiteral("ChapEdit_Matroska"),
                {{"LoadTagsToo", While(loader, BindBool([] { return LoadSystem->LoadTagsToo; },
                                                         [](bool v) { LoadSystem->LoadTagsToo = v; }))}});
    // The same arrangement as for the loader: the rows of this table use SourceFPS untested and
    // depend on this condition.
    auto queue = [] { return SourceFPS != nullptr; };
    r.BindTable(QStringLiteral("Source_FPS_Files"),
                {
                    {"SrcFPSStr", While(queue, BindText([] { return SourceFPS->FPSText; },
                                                        [](const QString &t) {
                                                            // The text and the number describe one frame rate
                                                            // and have to change together. No key in this table
                                                            // holds FPSValue; it is worked out from the text, in
                                                            // the notation that DetectFPSFormat finds in it.
                                                            SourceFPS->FPSText = t;
                                                            SourceFPS->FPSValue = FPSTextToFloat(t, DetectFPSFormat(t));
                                                        }))},
                    {"DirectLoad", While(queue, BindBool([] { return SourceFPS->DirectLoad; },
                                                         [](bool v) { SourceFPS->DirectLoad = v; }))},
                    {"DelAfterLoad", While(queue, BindBool([] { return SourceFPS->DelAfterLoad; },
                                                           [](bool v) { SourceFPS->DelAfterLoad = v; }))},
                    {"AutoExit", While(queue, BindBool([] { return SourceFPS->AutoExit; },
                                                       [](bool v) { SourceFPS->AutoExit = v; }))},
                });

    r.BindTable(QStringLiteral("MKVToolNix"),
                {
                    {"Folder", BindText(MTXFolder, SetMTXPath)},
                    {"NoLanguageIETF", BindBool(NoLanguageIETF, SetNoLanguageIETF)},
                });
    // The two runtime limits are bound as text, not as numbers, so their keys must be of a string
    // kind or SettingsBindingFaults reports them.
    r.BindTable(QStringLiteral("eac3to"),
                {
                    {"Folder", BindText(Eac3toFolder, SetEac3toFolder)},
                    {"UsePlayListRuntimes", BindBool(UsePlaylistRuntimes, SetUsePlaylistRuntimes)},
                    {"minPlayListRuntime", BindText(MinPlaylistRuntime, SetMinPlaylistRuntime)},
                    {"maxPlayListRuntime", BindText(MaxPlaylistRuntime, SetMaxPlaylistRuntime)},
                });
    r.BindTable(QStringLiteral("PgcDemuxMod"), {{"Folder", BindText(PgcDemuxFolder, SetPgcDemuxFolder)}});
    r.BindTable(QStringLiteral("BDSup2Sub"),
                {
                    {"Folder", BindText(BDSup2SubFolder, SetBDSup2SubFolder)},
                    {"JavaVersion", BindBool(BDSup2SubUseJar, SetBDSup2SubUseJar)},
                });
    r.BindTable(QStringLiteral("JAVA"), {{"Folder", BindText(JavaFolder, SetJavaFolder)}});
    r.BindTable(QStringLiteral("tsMuxeR"), {{"Folder", BindText(tsMuxeRFolder, SettsMuxeRFolder)}});
    r.BindTable(QStringLiteral("DGIndexNV"), {{"Folder", BindText(DGIndexNVFolder, SetDGIndexNVFolder)}});
}
} // namespace

// Binds the converter's fields without holding the converter itself. The object is asked for again
// at each access, so it may be made, replaced or ended after this call, as long as `converter`
// then answers with the current one or null.
void RegisterChapterConverterSettings(TSettingsRegistry &r, std::function<TChapterConverter *()> converter,
                                      std::function<void()> apply)
{
    // An empty function counts as "no converter", which makes each row of the table absent. The
    // lambda holds its own copy of the function and is copied into the bindings, so nothing refers
    // to this call's parameters after it returns.
    auto c = [converter] { return converter ? converter() : nullptr; };
    // The rows below use the result of c() without a test and depend on this condition being asked
    // just before.
    auto present = [c] { return c() != nullptr; };
    r.BindTable(
        QStringLiteral("ChapEdit_Converter"),
        {
            {"DirectSave", While(present, BindBool([c] { return c()->DirectSave; }, [c](bool v) { c()->DirectSave = v; }))},
            {"OutFolder", While(present, BindText([c] { return c()->OutFolder; }, [c](const QString &v) { c()->OutFolder = v; }))},
            {"OutFolderAlwaysUse", While(present, BindBool([c] { return c()->OutFolderAlwaysUse; },
                                                           [c](bool v) { c()->OutFolderAlwaysUse = v; }))},
            {"OutFormat", While(present, BindText([c] { return ChapterFormatName(c()->OutFormat); },
                                                  [c](const QString &n) {
                                                      // Two checks guard the format: the name must be
                                                      // known, and the format must be one the converter
                                                      // can write. A name that fails either check sets
                                                      // cfCelltimes_txt, so this setter leaves no unusable
                                                      // format behind.
                                                      bool ok = false;
                                                      const TChapterFormat f = ChapterFormatFromName(n, &ok);
                                                      c()->OutFormat = ok && IsConverterOutFormat(f) ? f : cfCelltimes_txt;
                                                  }))},
            {"SourceFPS", While(present, BindText([c] { return c()->SourceFpsText; },
                                                  [c](const QString &t) { c()->SetSourceFpsText(t); }))},
            {"TargetFPS", While(present, BindText([c] { return c()->TargetFpsText; },
                                                  [c](const QString &t) { c()->SetTargetFpsText(t); }))},
            {"IgnoreFirstChap", While(present, BindBool([c] { return c()->IgnoreFirstChap; },
                                                        [c](bool v) { c()->IgnoreFirstChap = v; }))},
            {"CuePreGap", While(present, BindText([c] { return PreGapOptionName(c()->CuePreGap); },
                                                  [c](const QString &n) { c()->CuePreGap = PreGapOptionFromName(n); }))},
            {"CuePreGapTime", While(present, BindInt([c] { return qint64(c()->CuePreGapTime); },
                                                     [c](qint64 v) { c()->CuePreGapTime = qint32(v); }))},
            {"LastDir", While(present, BindText([c] { return c()->LastDir; }, [c](const QString &v) { c()->LastDir = v; }))},
        });
    // Both tests are made when the step runs, not when it is registered: the converter may be gone
    // by then, and `apply` is empty when the caller gave none.
    r.OnSectionRead(QStringLiteral("ChapEdit_Converter"), QStringLiteral("converter"), [c, apply] {
        if (c() && apply)
            apply();
    });
}

// Registers the three groups above. The converter's table is not among them, because it needs a
// function that gives the converter; its owner calls RegisterChapterConverterSettings.
void RegisterBuiltOwnerSettings(TSettingsRegistry &registry)
{
    registerLanguageLists(registry);
    registerShell(registry);
    registerSources(registry);
}

// Goes through the bound names, looks each one up in the key table and calls its getter to see
// which type the value has. The setters are not called, so the check itself assigns no setting.
QStringList SettingsBindingFaults(const TSettingsRegistry &registry)
{
    const TSettingsKeyTable &table = TSettingsKeyTable::Instance();
    QStringList faults;
    for (const QString &name : registry.BoundNames()) {
        // The split is at the first dot, so a key may contain dots itself: "A.b.c" is looked up as
        // section "A" and key "b.c".
        const int i = table.Find(name.section(QLatin1Char('.'), 0, 0), name.section(QLatin1Char('.'), 1));
        if (i < 0) {
            faults << name + QStringLiteral(": no such settings key");
            continue;
        }
        const TSettingKeyDef &d = table.Keys().at(i);
        // Find gives null for a binding whose object does not exist. Its getter must not be called
        // then, so just the name of such a key has been checked.
        const TSettingBinding *b = registry.Find(d.section, d.key);
        if (!b)
            continue; // its owner does not exist now
        const TSettingValue v = b->get();
        bool ok = false;
        switch (d.kind) {
        case TSettingKind::Bool:
            ok = std::holds_alternative<bool>(v);
            break;
        case TSettingKind::String:
        case TSettingKind::Enum:
            ok = std::holds_alternative<QString>(v);
            break;
        case TSettingKind::List:
            ok = std::holds_alternative<QStringList>(v);
            break;
        case TSettingKind::Colour:
            ok = std::holds_alternative<TColor>(v);
            break;
        // The kinds not named above are expected to travel as qint64. A new kind with another
        // value type needs a case of its own, or its bindings are reported here.
        default:
            ok = std::holds_alternative<qint64>(v);
        }
        // The order of the tests matters: std::get throws when the variant holds another type, and
        // the enumeration test is reached only after `ok` has shown that there is a string. A name
        // passes if it is in enumCompare or equals enumFallback.
        if (!ok)
            faults << name + QStringLiteral(": value of another kind");
        else if (d.kind == TSettingKind::Enum && !d.enumCompare.contains(std::get<QString>(v)) &&
                 std::get<QString>(v) != d.enumFallback)
            faults << name + QStringLiteral(": \"") + std::get<QString>(v) + QStringLiteral("\" is no name of the key");
    }
    // Sorting makes the result independent of the order in which BoundNames lists the bindings.
    faults.sort();
    return faults;
}
