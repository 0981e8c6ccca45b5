/*
 * Keeps disc title profiles in three forms: the JSON document in memory, a snapshot of what the
 * file last held, and a list of profile objects for the disc kind in use. Loading parses the text
 * with a parser that tolerates equal names, takes the snapshot and then migrates old versions.
 * ReadProfiles has to choose a kind before the list methods have anything to work on; they change
 * the objects and mark the store modified. SaveToFile turns the list back into JSON, and
 * WriteDocument saves the difference from the snapshot. Errors travel as exceptions inside the
 * helpers and end as ErrorText plus a false result.
 */
#include "DiscTitleProfiles.h"
#include "base/Texts.h"

#include "langtags/LegacyLanguages.h"
#include "base/StoreFiles.h"
#include "base/TextFiles.h"

#include <QDir>

#include <algorithm>

using json = nlohmann::ordered_json;

namespace {

// Top-level member that holds the version number. A file without it fails to load, because
// CheckVersion asks for it through Member.
const char *const kHeader = "Morvane Disc Title Profiles";

// Any kind other than dtBluray gives "DVD", dtNone included, so callers first make sure through
// CurrentList that a kind is chosen.
const char *KindMember(TDiscType kind) { return kind == dtBluray ? "Bluray" : "DVD"; }

std::string ToStd(const QString &s) { return s.toStdString(); }
QString FromStd(const std::string &s) { return QString::fromStdString(s); }

// Member access that names what is missing instead of failing silently.
const json &Member(const json &object, const char *name, const QString &where)
{
    // Throws a runtime_error rather than a json::exception, so the callers' second catch passes
    // this exact text to ErrorText instead of the general wrong-kind message. The returned
    // reference points into object and lives no longer than it.
    if (!object.is_object() || !object.contains(name))
        throw std::runtime_error(ToStd(OwnText(QStringLiteral("%1: the member \"%2\" is missing")).arg(where, QLatin1String(name))));
    return object.at(name);
}

// Delay is written for audio only and the three flags for subtitles only. ReadProfiles demands
// exactly these members for the same kinds, so a change here needs the matching change there.
json TrackToJson(const TTitleTrack &t)
{
    json j = json::object();
    j["Type"] = int(t.Kind);
    j["Name"] = ToStd(t.Name);
    j["Language"] = ToStd(t.Language);
    if (t.Kind == 1)
        j["Delay"] = ToStd(t.Delay);
    else if (t.Kind == 2) {
        j["Default"] = int(t.Default);
        j["Compression"] = int(t.Compression);
        j["Forced"] = t.Forced;
    }
    return j;
}

// Builds the document keeping every member, also members of equal name (profile names need not
// be unique; the stock parser would merge them).
class TKeepAllMembers
{
public:
    // The finished document: the first value parsed lands here, and later ones are added somewhere
    // beneath it.
    json Root;

    bool null() { return Put(nullptr); }
    bool boolean(bool v) { return Put(v); }
    bool number_integer(json::number_integer_t v) { return Put(v); }
    bool number_unsigned(json::number_unsigned_t v) { return Put(v); }
    bool number_float(json::number_float_t v, const json::string_t &) { return Put(v); }
    bool string(json::string_t &v) { return Put(v); }
    bool binary(json::binary_t &v) { return Put(json::binary(v)); }
    bool start_object(std::size_t) { return Open(json::object()); }
    bool end_object() { m_stack.pop_back(); return true; }
    bool start_array(std::size_t) { return Open(json::array()); }
    bool end_array() { m_stack.pop_back(); return true; }
    bool key(json::string_t &k)
    {
        // Held until the value arrives. Add uses it up before a nested object can deliver its own
        // first key, so one string is enough at any depth.
        m_key = k;
        return true;
    }
    // Where the text stops being JSON, in the words of the window (the library's own message
    // is English and names its internals): the byte read last, as line and column.
    bool parse_error(std::size_t position, const std::string &, const nlohmann::detail::exception &)
    {
        const std::size_t end = std::min(position, Text.size());
        const std::size_t lineStart = end == 0 ? 0 : Text.rfind('\n', end - 1);
        const qint64 line = 1 + std::count(Text.begin(), Text.begin() + qint64(end), '\n');
        const qint64 column = lineStart == std::string::npos || end == 0 ? qint64(end) : qint64(end - lineStart - 1);
        // Throwing here ends the parse, so ParseKeepingAllMembers need not look at the result of
        // sax_parse. Column 0, from empty text or a newline as the last byte read, is shown as 1.
        throw std::runtime_error(ToStd(OwnText(QStringLiteral("\"%1\" is no readable profiles file: the text breaks off or goes wrong in line %2, column %3."))
                                           .arg(Where)
                                           .arg(line)
                                           .arg(std::max<qint64>(column, 1))));
    }

    // Text and Where serve only the error message; both must be set before parsing starts.
    std::string Text;
    QString Where;

private:
    // Puts a value into the innermost open container and returns its final address, which Open
    // needs for the stack.
    json *Add(json value)
    {
        if (m_stack.empty()) {
            Root = std::move(value);
            return &Root;
        }
        json *parent = m_stack.back();
        if (parent->is_array()) {
            parent->push_back(std::move(value));
            return &parent->back();
        }
        // An ordered_json object is a vector of pairs underneath. Appending to it directly skips
        // the key lookup of operator[], which would overwrite an earlier member of the same name.
        auto &members = parent->get_ref<json::object_t &>();
        members.push_back({m_key, std::move(value)});
        return &members.back().second;
    }
    bool Put(json value)
    {
        Add(std::move(value));
        return true;
    }
    bool Open(json value)
    {
        m_stack.push_back(Add(std::move(value)));
        return true;
    }

    // The open containers, outermost first. The pointers stay valid although the vectors behind
    // them grow: only the innermost container gets new elements, and its earlier children are
    // closed and off the stack by then.
    std::vector<json *> m_stack;
    std::string m_key;
};

json ParseKeepingAllMembers(const std::string &text, const QString &where)
{
    // Checked before parsing, so text nested too deeply is refused before any tree is built from
    // it.
    if (!StoreJsonNestingWithin(text))
        throw std::runtime_error(ToStd(OwnText(QStringLiteral("\"%1\" is no readable profiles file: %2"))
                                           .arg(where, StoreJsonTooDeepText().Text())));
    TKeepAllMembers builder;
    builder.Text = text;
    builder.Where = where;
    json::sax_parse(text, &builder);
    return std::move(builder.Root);
}

// A value of the wrong kind where the profiles want a number, a text or a flag: the library's
// words are English and name its internals.
QString wrongKindText(const QString &where)
{
    return OwnText(QStringLiteral("\"%1\" is no readable profiles file: a value in it is of the wrong kind (a text where a number belongs, or the reverse).")).arg(where);
}

quint8 ByteOf(const json &value, const QString &where)
{
    // A text here makes get throw a json::exception, which the caller reports as a wrong kind; a
    // number such as 256 gets the range message below. Without the check the cast would turn 256
    // into 0.
    const int v = value.get<int>();
    if (v < 0 || v > 255)
        throw std::runtime_error(ToStd(OwnText(QStringLiteral("%1: value out of range")).arg(where)));
    return quint8(v);
}

} // namespace

// ---------------------------------------------------------------------------------------------

TTitleTrack *TTitleProfile::GetTrack(int index) const
{
    return index >= 0 && index < Count() ? m_tracks[size_t(index)].get() : nullptr;
}

TTitleTrack *TTitleProfile::AddTrack(quint8 kind, const QString &name, const QString &language)
{
    auto track = std::make_unique<TTitleTrack>();
    track->Kind = kind;
    track->Name = name;
    track->Language = language;
    m_tracks.push_back(std::move(track));
    return m_tracks.back().get();
}

// Compares by position, not by content: names and languages don't count, and a track inserted
// early shifts all later ones. Kinds 0,1,2 against 0,1,1,2 agree at two of four positions, giving
// 100 - 200 / 4 = 50. Lower is better.
void TTitleProfile::ComputeMatch(const TTitleProfile *reference)
{
    if (!reference) {
        MatchValue = NotCompared;
        return;
    }
    const int n = std::min(Count(), reference->Count());
    const int m = std::max(Count(), reference->Count());
    if (m == 0) {
        MatchValue = 0;
        return;
    }
    int equal = 0;
    for (int i = 0; i < n; ++i)
        if (GetTrack(i)->Kind == reference->GetTrack(i)->Kind)
            ++equal;
    // Dividing by the larger count makes surplus tracks on either side count as differences. The
    // result stays within 0 to 100, so it can't collide with NotCompared.
    MatchValue = quint8(100 - equal * 100 / m);
}

// ---------------------------------------------------------------------------------------------

TDiscTitleProfiles::TDiscTitleProfiles(const QString &folder)
    : m_filePath(QDir(folder).filePath(QLatin1String(FileName)))
{
    if (StorePathMissing(m_filePath))
        CreateEmptyFile();
    else
        LoadFromFile();
}

TDiscTitleProfiles::~TDiscTitleProfiles() = default;

bool TDiscTitleProfiles::CreateEmptyFile()
{
    ErrorText.clear();
    json doc = json::object();
    doc[kHeader] = json::object({{"version", CurrentVersion}});
    doc["Bluray"] = json::object();
    doc["DVD"] = json::object();
    // A null base tells the save that nothing was read from a file before.
    m_base = json();
    // WriteDocument takes its content from m_document, so this has to be set first. If the write
    // fails it is dropped again and HasDocument answers false.
    m_document = std::make_unique<json>(std::move(doc));
    if (WriteDocument())
        return true;
    m_document.reset();
    return false;
}

bool TDiscTitleProfiles::LoadFromFile()
{
    ErrorText.clear();
    try {
        TStoreFileBytes file;
        if (!ReadStoreFileBytes(m_filePath, file, ErrorText))
            throw std::runtime_error(ToStd(ErrorText));
        if (!file.Exists)
            throw std::runtime_error(ToStd(OwnText(QStringLiteral("%1: file not found")).arg(m_filePath)));
        m_document = std::make_unique<json>(ParseKeepingAllMembers(ToStd(DecodeTextBytes(file.Bytes)), m_filePath));
        // Taken before CheckVersion, so that a migration shows up as a difference from the file
        // and gets written.
        m_base = *m_document;
        // A migrated document that cannot be written back stays usable; the reason is kept.
        CheckVersion();
        return true;
    } catch (const json::exception &) {
        // json::exception derives from std::exception, so this handler must stand before the
        // general one or the library's own words would reach the user.
        ErrorText = wrongKindText(m_filePath);
        m_document.reset();
        return false;
    } catch (const std::exception &e) {
        ErrorText = QString::fromUtf8(e.what());
        m_document.reset();
        return false;
    }
}

// Needs a loaded document. A missing or non-numeric version throws, and LoadFromFile then drops
// the document.
bool TDiscTitleProfiles::CheckVersion()
{
    json &doc = *m_document;
    const QString where = m_filePath;
    const int version = Member(Member(doc, kHeader, where), "version", where).get<int>();
    if (version == CurrentVersion)
        return true;
    if (version == 0) {
        // The first files kept legacy language codes.
        for (const char *kind : {"Bluray", "DVD"}) {
            json &profiles = doc[kind];
            if (!profiles.is_object())
                continue;
            for (auto &profile : profiles) {
                if (!profile.is_object() || profile.empty())
                    continue;
                // Takes the first member of the profile by position, whatever its name; SaveToFile
                // writes "Tracks" as the only one.
                for (auto &track : profile.begin().value()) {
                    if (track.is_object() && track.contains("Language") && track["Language"].is_string())
                        track["Language"] = ToStd(LanguageToBCP47(FromStd(track["Language"].get<std::string>())));
                }
            }
        }
    }
    doc[kHeader]["version"] = CurrentVersion;
    return WriteDocument();
}

bool TDiscTitleProfiles::WriteDocument()
{
    // Tells the store how to turn the file's bytes into a document and back. Reading goes through
    // the same parser as LoadFromFile, so profiles of equal name survive the merge too. On output,
    // bytes that are not valid UTF-8 are replaced instead of making dump throw.
    const TJsonStoreForm form{
        [where = m_filePath](const QByteArray &bytes, json &document, QString &errorText) {
            try {
                document = ParseKeepingAllMembers(ToStd(DecodeTextBytes(bytes)), where);
                return true;
            } catch (const json::exception &) {
                errorText = wrongKindText(where);
            } catch (const std::exception &e) {
                errorText = QString::fromUtf8(e.what());
            }
            return false;
        },
        [](const json &document) {
            return QByteArray::fromStdString(document.dump(2, ' ', false, json::error_handler_t::replace));
        }};
    // Only what this run changed, over the file as it is now: another program's change of the
    // other kind's profiles, or of another profile, meanwhile stays.
    json merged;
    // The result goes into a separate variable, so a failed save leaves both m_base and m_document
    // as they were.
    if (!SaveJsonStoreChanges(m_filePath, form, m_base, *m_document, merged, ErrorText))
        return false;
    // Copied before the move below empties merged. Afterwards base and document are equal, and the
    // next save starts from no differences.
    m_base = merged;
    *m_document = std::move(merged);
    return true;
}

TDiscTitleProfiles::TProfileList *TDiscTitleProfiles::CurrentList()
{
    // Null while no kind is chosen; the methods that use the list treat that as an empty store or
    // a refusal.
    return m_kind == dtBluray ? &m_bluray : m_kind == dtDVD ? &m_dvd : nullptr;
}

const TDiscTitleProfiles::TProfileList *TDiscTitleProfiles::CurrentList() const
{
    return m_kind == dtBluray ? &m_bluray : m_kind == dtDVD ? &m_dvd : nullptr;
}

bool TDiscTitleProfiles::ReadProfiles(TDiscType kind)
{
    ErrorText.clear();
    // The kind changes even if reading fails below; its list is then empty and the store counts as
    // unmodified.
    m_kind = kind;
    m_modified = false;
    TProfileList *list = CurrentList();
    if (!list) {
        ErrorText = OwnText(QStringLiteral("No disc kind chosen"));
        return false;
    }
    list->clear();
    if (!m_document) {
        ErrorText = OwnText(QStringLiteral("No profiles document is loaded")) + (m_filePath.isEmpty() ? QString() : QStringLiteral(": ") + m_filePath);
        return false;
    }
    try {
        const QString where = QLatin1String(KindMember(kind));
        const json &profiles = Member(*m_document, KindMember(kind), m_filePath);
        if (!profiles.is_object())
            throw std::runtime_error(ToStd(OwnText(QStringLiteral("%1: not an object")).arg(where)));
        for (auto it = profiles.begin(); it != profiles.end(); ++it) {
            auto profile = std::make_unique<TTitleProfile>();
            profile->Name = FromStd(it.key());
            const QString at = where + QLatin1Char('/') + profile->Name;
            const json &tracks = Member(it.value(), "Tracks", at);
            if (!tracks.is_object())
                throw std::runtime_error(ToStd(OwnText(QStringLiteral("%1: \"Tracks\" is not an object")).arg(at)));
            // Tracks come in the order they stand in the file. Their member names "0", "1" and so
            // on are not looked at.
            for (const auto &t : tracks) {
                const quint8 type = ByteOf(Member(t, "Type", at), at);
                TTitleTrack *track = profile->AddTrack(type, FromStd(Member(t, "Name", at).get<std::string>()),
                                                       FromStd(Member(t, "Language", at).get<std::string>()));
                if (type == 1)
                    track->Delay = FromStd(Member(t, "Delay", at).get<std::string>());
                else if (type == 2) {
                    track->Default = ByteOf(Member(t, "Default", at), at);
                    track->Compression = ByteOf(Member(t, "Compression", at), at);
                    track->Forced = Member(t, "Forced", at).get<bool>();
                }
            }
            list->push_back(std::move(profile));
        }
        return true;
    } catch (const json::exception &) {
        ErrorText = wrongKindText(m_filePath);
        // One bad track discards the whole list, so a later save can't mistake a half-read list
        // for the full one.
        list->clear();
        return false;
    } catch (const std::exception &e) {
        ErrorText = QString::fromUtf8(e.what());
        list->clear();
        return false;
    }
}

bool TDiscTitleProfiles::SaveToFile()
{
    ErrorText.clear();
    // Only the list methods of this class set the flag. A change made directly on a profile or
    // track object does not, and on its own would not be saved.
    if (!m_modified)
        return true;
    const TProfileList *list = CurrentList();
    if (!list || !m_document) {
        ErrorText = OwnText(QStringLiteral("No profiles document is loaded"));
        return false;
    }
    try {
        json profiles = json::object();
        for (const auto &p : *list) {
            // Tracks are stored as an object keyed by position, so two tracks become members "0"
            // and "1".
            json tracks = json::object();
            for (int i = 0; i < p->Count(); ++i)
                tracks[std::to_string(i)] = TrackToJson(*p->GetTrack(i));
            // Names need not be unique: add members without merging equal keys.
            json profile = json::object({{"Tracks", std::move(tracks)}});
            profiles.get_ref<json::object_t &>().push_back({ToStd(p->Name), std::move(profile)});
        }
        (*m_document)[KindMember(m_kind)] = std::move(profiles);
        if (!WriteDocument())
            return false;
        // Cleared only after a successful write, so a failed save can be repeated.
        m_modified = false;
        return true;
    } catch (const std::exception &e) {
        ErrorText = QString::fromUtf8(e.what());
        return false;
    }
}

int TDiscTitleProfiles::Count() const
{
    const TProfileList *list = CurrentList();
    return list ? int(list->size()) : 0;
}

TTitleProfile *TDiscTitleProfiles::GetProfile(int index) const
{
    const TProfileList *list = CurrentList();
    return list && index >= 0 && index < int(list->size()) ? (*list)[size_t(index)].get() : nullptr;
}

TTitleProfile *TDiscTitleProfiles::AddProfile(const QString &name)
{
    auto profile = std::make_unique<TTitleProfile>();
    profile->Name = name;
    // The address is taken before ownership moves. Without a current list InsertProfile destroys
    // the profile, and null is returned instead of a dangling pointer.
    TTitleProfile *p = profile.get();
    InsertProfile(std::move(profile), false);
    return CurrentList() ? p : nullptr;
}

void TDiscTitleProfiles::InsertProfile(std::unique_ptr<TTitleProfile> profile, bool atFront)
{
    TProfileList *list = CurrentList();
    if (!list || !profile)
        return;
    // The list holds owning pointers, so profiles handed out earlier keep their addresses when it
    // grows or is reordered. Deleting a profile or reading its kind again ends them.
    list->insert(atFront ? list->begin() : list->end(), std::move(profile));
    m_modified = true;
}

bool TDiscTitleProfiles::DeleteProfile(int index)
{
    TProfileList *list = CurrentList();
    if (!list || index < 0 || index >= int(list->size()))
        return false;
    list->erase(list->begin() + index);
    m_modified = true;
    return true;
}

bool TDiscTitleProfiles::MoveProfile(int from, int to)
{
    TProfileList *list = CurrentList();
    const int n = list ? int(list->size()) : 0;
    if (from < 0 || from >= n || to < 0 || to >= n)
        return false;
    // The target is the index after the move. With A,B,C,D, moving 0 to 2 first leaves B,C,D and
    // then inserts at 2, giving B,C,A,D. Since the list is one shorter by then, the last index
    // means appending.
    auto p = std::move((*list)[size_t(from)]);
    list->erase(list->begin() + from);
    list->insert(list->begin() + to, std::move(p));
    m_modified = true;
    return true;
}

bool TDiscTitleProfiles::RenameProfile(int index, const QString &name)
{
    TTitleProfile *p = GetProfile(index);
    if (!p)
        return false;
    p->Name = name;
    m_modified = true;
    return true;
}

// Rates the current kind's profiles only. The values are not stored in the file, so the modified
// flag stays untouched; a null reference resets them to NotCompared.
void TDiscTitleProfiles::ComputeMatches(const TTitleProfile *reference)
{
    if (TProfileList *list = CurrentList())
        for (auto &p : *list)
            p->ComputeMatch(reference);
}
