// The medium menu configuration (".mmmcfg"): a JSON document beside the linked files and
// attached to the main play file. Menu-edition names, and segment UIDs within one menu edition,
// may repeat, so members are written and read by position: a plain JSON object (one value per
// key) would merge them. Writing builds the text itself; reading goes through a SAX handler that
// keeps every member.
#include "LinkingJob.h"
#include "base/Texts.h"

#include "base/TextFiles.h"
#include "sources/MatroskaReader.h"

#include <QFileInfo>

#include <nlohmann/json.hpp>

#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using json = nlohmann::ordered_json;

namespace {

// ---------------------------------------------------------------------------------------------
// Writing

QByteArray ConfigQuoted(const QString &text)
{
    // json's dump does the quoting and escaping. Text beyond ASCII stays as plain UTF-8, and with
    // the replace handler a broken UTF-8 sequence becomes the replacement character where the
    // default handler would throw.
    const std::string s = json(text.toStdString()).dump(-1, ' ', false, json::error_handler_t::replace);
    return QByteArray::fromStdString(s);
}

// Two spaces a level, so Indent(2) gives four.
QByteArray Indent(int level) { return QByteArray(level * 2, ' '); }

// Members in order; an empty list is written "{}" like the library does.
struct TMemberWriter
{
    // Nested writers share this one buffer, so a nested object must be closed before its parent
    // writes the next key.
    QByteArray &out;
    // The depth of the object's own braces; its keys are indented one level deeper.
    int level;
    bool first = true;

    // The opening brace is written with the first key, which is how Close can tell an empty
    // object. The value is left to the caller, who must append exactly one to out before the next
    // Key or Close.
    void Key(const QString &key)
    {
        out += first ? "{\n" : ",\n";
        first = false;
        out += Indent(level + 1) + ConfigQuoted(key) + ": ";
    }
    void Close()
    {
        if (first)
            out += "{}";
        else
            out += '\n' + Indent(level) + '}';
    }
};

// ---------------------------------------------------------------------------------------------
// Reading

struct TCfgNode
{
    // A default node is a JSON null, which is what null() adds without setting a kind.
    enum TKind { kNull, kBool, kInt, kFloat, kString, kObject, kArray } Kind = kNull;
    qint64 Int = 0;
    // False for an integer above the qint64 range. Int is 0 then, so a reader has to look at this
    // flag before it trusts the value.
    bool IntInRange = true;
    std::string Text;
    std::vector<std::pair<std::string, std::unique_ptr<TCfgNode>>> Members; // duplicates kept
    std::vector<std::unique_ptr<TCfgNode>> Items;

    // The first of several members with the same key wins. A node that is no object has no members
    // and gives nullptr, so this may be called before the node's kind is checked.
    const TCfgNode *Member(const char *key) const
    {
        for (const auto &m : Members)
            if (m.first == key)
                return m.second.get();
        return nullptr;
    }
};

class TCfgSax : public nlohmann::json_sax<json>
{
public:
    // Owns the whole tree. It stays empty when the text breaks before its first value, so the
    // caller tests it besides the parser's result.
    std::unique_ptr<TCfgNode> Root;
    QString Error;

    // Add returns the new node's pointer, which as bool is true and tells the parser to go on.
    bool null() override { return Add(std::make_unique<TCfgNode>()); }
    bool boolean(bool) override { return Add(Node(TCfgNode::kBool)); }
    bool number_integer(number_integer_t v) override
    {
        auto n = Node(TCfgNode::kInt);
        n->Int = v;
        return Add(std::move(n));
    }
    bool number_unsigned(number_unsigned_t v) override
    {
        auto n = Node(TCfgNode::kInt);
        // The parser reports integers without a minus sign here. 9223372036854775807 is kept, one
        // more is marked as out of range with Int 0, so that no conversion can turn it negative.
        n->IntInRange = v <= number_unsigned_t(std::numeric_limits<qint64>::max());
        n->Int = n->IntInRange ? qint64(v) : 0;
        return Add(std::move(n));
    }
    // The value is dropped and only the kind stays, which is enough for ReadMenuConfig to refuse
    // 1.5 where it wants an integer.
    bool number_float(number_float_t, const string_t &) override { return Add(Node(TCfgNode::kFloat)); }
    bool string(string_t &v) override
    {
        auto n = Node(TCfgNode::kString);
        n->Text = v;
        return Add(std::move(n));
    }
    bool binary(binary_t &) override { return Add(Node(TCfgNode::kNull)); }
    bool start_object(std::size_t) override { return Open(TCfgNode::kObject); }
    bool key(string_t &k) override
    {
        // One string is enough for all levels: Add uses it as soon as the member's value begins,
        // before a nested object can bring its own keys.
        m_key = k;
        return true;
    }
    bool end_object() override { return Close(); }
    bool start_array(std::size_t) override { return Open(TCfgNode::kArray); }
    bool end_array() override { return Close(); }
    bool parse_error(std::size_t position, const std::string &, const nlohmann::detail::exception &) override
    {
        Error = OwnText(QStringLiteral("the text is broken at byte %1")).arg(position);
        return false;
    }

private:
    static std::unique_ptr<TCfgNode> Node(TCfgNode::TKind kind)
    {
        auto n = std::make_unique<TCfgNode>();
        n->Kind = kind;
        return n;
    }
    // Hangs the node into the innermost open container, or makes it the root when none is open.
    // The returned pointer stays valid while the vectors grow, since they move the owning pointers
    // and not the nodes.
    TCfgNode *Add(std::unique_ptr<TCfgNode> node)
    {
        TCfgNode *raw = node.get();
        if (m_stack.empty()) {
            Root = std::move(node);
        } else if (m_stack.back()->Kind == TCfgNode::kObject) {
            m_stack.back()->Members.emplace_back(m_key, std::move(node));
        } else {
            m_stack.back()->Items.push_back(std::move(node));
        }
        return raw;
    }
    // The size is tested before the push, so 65 containers can be open at once and the next one
    // ends the parse. The node is added to its parent first and then becomes the innermost
    // container itself.
    bool Open(TCfgNode::TKind kind)
    {
        // Nesting far beyond what the format has is refused rather than followed.
        if (m_stack.size() > 64) {
            Error = OwnText(QStringLiteral("the document is nested too deeply"));
            return false;
        }
        m_stack.push_back(Add(Node(kind)));
        return true;
    }
    bool Close()
    {
        m_stack.pop_back();
        return true;
    }
    // The open containers from the root inwards, borrowed from the tree under Root.
    std::vector<TCfgNode *> m_stack;
    std::string m_key;
};

// Lets a loop run over a member that may be missing: null gives a shared empty list, static
// because a reference to it is returned.
const std::vector<std::pair<std::string, std::unique_ptr<TCfgNode>>> &MembersOf(const TCfgNode *node)
{
    static const std::vector<std::pair<std::string, std::unique_ptr<TCfgNode>>> none;
    return node ? node->Members : none;
}

QString Utf8(const std::string &s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

bool IsConfigFileName(const QString &path)
{
    return QFileInfo(path).suffix().compare(QLatin1String("mmmcfg"), Qt::CaseInsensitive) == 0;
}

} // namespace

QByteArray TMatroskaLinking::MenuConfigText() const
{
    // The braces are nested by hand: root at level 0, the edition list at 1, each edition at 2 and
    // its files at 3. Each writer's level must match its place, as only the indentation comes from
    // it.
    QByteArray out;
    TMemberWriter root{out, 0};
    root.Key(QStringLiteral("Matroska Medium Menu Config"));
    out += "{\n" + Indent(2) + "\"version\": 0\n" + Indent(1) + '}';
    root.Key(QStringLiteral("Default Edition Index"));
    out += QByteArray::number(DefaultEditionIndex);
    root.Key(QStringLiteral("Menu Editions"));
    TMemberWriter editions{out, 1};
    for (const TMenuEdition *edition : MenuEditions) {
        // The name is a key here, so two editions called "Menu" become two members with the same
        // key, in list order.
        editions.Key(edition->Name);
        TMemberWriter e{out, 2};
        e.Key(QStringLiteral("Repeat"));
        out += QByteArray::number(edition->Repeat);
        e.Key(QStringLiteral("Edition Files"));
        TMemberWriter files{out, 3};
        for (const TMenuFile *entry : edition->Files) {
            // A file played twice in an edition is written twice under the same UID, each time
            // with its own edition index.
            files.Key(entry->File->SegmentUID);
            out += "{\n" + Indent(5) + "\"File Edition Index\": " + QByteArray::number(entry->EditionIndex) + '\n'
                   + Indent(4) + '}';
        }
        files.Close();
        e.Close();
    }
    editions.Close();
    root.Key(QStringLiteral("Main Menu File"));
    // Without a main play file the member is still written, as an empty string, which
    // ReadMenuConfig takes as no main file.
    out += ConfigQuoted(MainFile ? MainFile->SegmentUID : QString());
    root.Close();
    return out;
}

bool TMatroskaLinking::WriteMenuConfig()
{
    ErrorText.clear();
    if (!MainFile) {
        ErrorText = OwnText(QStringLiteral("There is no main play file to write the menu configuration for."));
        return false;
    }
    // The configuration takes the main play file's name and folder. CreateMenuMediumLinking builds
    // the same path for the attachment, so both have to change together.
    const QString path = Folder + MainFile->Name + QStringLiteral(".mmmcfg");
    QString err;
    if (!SaveTextFileBytes(path, MenuConfigText(), err, AskedAs(path))) {
        ErrorText = err.isEmpty() ? OwnText(QStringLiteral("\"%1\" could not be written.")).arg(path) : err;
        return false;
    }
    NoteWritten(path);
    return true;
}

// The attachment is recognised by its description, not its file name, and the first match is
// taken. data may be null when only the UID is wanted, which saves loading the content; uid must
// not be null.
bool TMatroskaLinking::FindConfigAttachment(const QString &mkvPath, QByteArray *data, quint64 *uid,
                                            QString &error)
{
    TMatroska_Parser parser(mkvPath, {mptAttachments});
    if (!parser.SegmentFound) {
        error = parser.ErrorText.isEmpty() ? OwnText(QStringLiteral("\"%1\" is not a Matroska file.")).arg(mkvPath)
                                           : parser.ErrorText;
        return false;
    }
    for (int i = 0; i < parser.AttachmentCount(); ++i) {
        const TAttachment *a = parser.Attachment(i);
        if (a->FileDescription != MenuConfigDescription)
            continue;
        if (data) {
            if (!parser.LoadAttachmentData(i)) {
                error = parser.ErrorText;
                return false;
            }
            *data = parser.Attachment(i)->Data;
        }
        *uid = a->FileUID;
        return true;
    }
    error = OwnText(QStringLiteral("\"%1\" carries no Matroska medium menu configuration.")).arg(mkvPath);
    return false;
}

// A file in which no segment is found counts as not having the attachment; no error is reported.
bool TMatroskaLinking::HasAttachmentNamed(const QString &mkvPath, const QString &name)
{
    TMatroska_Parser parser(mkvPath, {mptAttachments});
    for (int i = 0; parser.SegmentFound && i < parser.AttachmentCount(); ++i)
        if (parser.Attachment(i)->FileName == name)
            return true;
    return false;
}

bool TMatroskaLinking::ReadMenuConfig(const QString &path)
{
    ErrorText.clear();
    const bool fromConfigFile = IsConfigFileName(path);
    // Forgets the attachment of an earlier configuration, so that its UID cannot be used for a
    // replacement in another file.
    ConfigAttachment = TMTXAttachment();
    QByteArray bytes;
    if (fromConfigFile) {
        QString text;
        if (!LoadTextFile(text, path, ErrorText))
            return false;
        // Empty text alone does not tell a missing file from an empty one, so the disk is asked.
        // An existing empty file goes on to the parser and fails there.
        if (text.isEmpty() && !QFileInfo::exists(path)) {
            ErrorText = OwnText(QStringLiteral("\"%1\" does not exist.")).arg(path);
            return false;
        }
        // Back to UTF-8 for the parser, so the byte position in its error counts in this text,
        // whatever encoding the file has.
        bytes = text.toUtf8();
    } else {
        quint64 uid = 0;
        if (!FindConfigAttachment(path, &bytes, &uid, ErrorText))
            return false;
        ConfigAttachment.UID = uid;
    }

    TCfgSax sax;
    // Also false when a handler method returned false, as for too deep nesting; sax.Error has the
    // reason in both cases.
    const bool parsed = json::sax_parse(bytes.constData(), bytes.constData() + bytes.size(), &sax);
    if (!parsed || !sax.Root) {
        ErrorText = OwnText(QStringLiteral("The menu configuration could not be read: %1")).arg(sax.Error);
        return false;
    }
    const TCfgNode &root = *sax.Root;
    // Sets the message and returns false, so each check can leave the method in one statement.
    auto invalid = [&](const QString &what) {
        ErrorText = OwnText(QStringLiteral("The menu configuration is not valid: %1")).arg(what);
        return false;
    };
    if (root.Kind != TCfgNode::kObject)
        return invalid(OwnText(QStringLiteral("it is no JSON object.")));
    // All three members may be missing; only a wrong kind is refused. These checks and the loop
    // below come before MainFile and the folder's files are touched, so an invalid configuration
    // leaves those as they were.
    const TCfgNode *editions = root.Member("Menu Editions");
    const TCfgNode *defaultIndex = root.Member("Default Edition Index");
    const TCfgNode *mainUID = root.Member("Main Menu File");
    if (editions && editions->Kind != TCfgNode::kObject)
        return invalid(OwnText(QStringLiteral("\"Menu Editions\" is no object.")));
    if (defaultIndex && defaultIndex->Kind != TCfgNode::kInt)
        return invalid(OwnText(QStringLiteral("\"Default Edition Index\" is no number.")));
    if (mainUID && mainUID->Kind != TCfgNode::kString)
        return invalid(OwnText(QStringLiteral("\"Main Menu File\" is no text.")));
    if (editions) {
        for (const auto &m : editions->Members) {
            const TCfgNode &e = *m.second;
            const TCfgNode *repeat = e.Member("Repeat");
            const TCfgNode *files = e.Member("Edition Files");
            if (e.Kind != TCfgNode::kObject || (repeat && repeat->Kind != TCfgNode::kInt)
                || (files && files->Kind != TCfgNode::kObject))
                return invalid(OwnText(QStringLiteral("menu edition \"%1\".")).arg(Utf8(m.first)));
            for (const auto &f : MembersOf(files)) {
                const TCfgNode *index = f.second->Member("File Edition Index");
                if (f.second->Kind != TCfgNode::kObject || (index && index->Kind != TCfgNode::kInt))
                    return invalid(OwnText(QStringLiteral("an entry of menu edition \"%1\".")).arg(Utf8(m.first)));
            }
        }
    }

    // The UID found above is carried over the folder read and put back after it.
    const quint64 keptUID = ConfigAttachment.UID;
    MainFile.reset();
    ConfigAttachmentPrepared = false;
    m_configAddPending = false;
    if (!ReadFolderFiles(QFileInfo(path).absolutePath(), true))
        return false;
    ConfigAttachment.UID = keptUID;

    const QString mainSegment = mainUID ? Utf8(mainUID->Text) : QString();
    for (int i = 0; i < Files.Count(); ++i) {
        if (!mainSegment.isEmpty() && Files.At(i)->SegmentUID.compare(mainSegment, Qt::CaseInsensitive) == 0) {
            // Take moves the main play file out of Files, so the entry lookup below cannot find it
            // and a menu edition cannot play it.
            MainFile = Files.Take(i);
            MainFile->Name = MainFile->BaseName();
            break;
        }
    }
    // Read from a ".mmmcfg", the configuration names no attachment, so the main play file is
    // searched for one. A UID found here makes CreateMenuMediumLinking replace it; finding none is
    // no error.
    if (MainFile && fromConfigFile) {
        quint64 uid = 0;
        QString ignored;
        if (FindConfigAttachment(MainFile->Path, nullptr, &uid, ignored))
            ConfigAttachment.UID = uid;
    }

    if (editions) {
        // The file found for the previous entry, kept across editions, so that a run of entries
        // with the same UID searches the list once.
        TMKFileData *last = nullptr;
        QString lastUID;
        for (const auto &m : editions->Members) {
            const TCfgNode *repeat = m.second->Member("Repeat");
            const TCfgNode *files = m.second->Member("Edition Files");
            auto edition = std::make_unique<TMenuEdition>();
            edition->Name = Utf8(m.first);
            // Missing gives 1, 0 or a negative number gives 1, 300 gives 255, and so does a number
            // beyond qint64. The bounds are applied before the cast, which would turn 300 into 44.
            edition->Repeat = quint8(!repeat ? 1 : !repeat->IntInRange ? 255 : qBound(qint64(1), repeat->Int, qint64(255)));
            for (const auto &f : MembersOf(files)) {
                const QString uid = Utf8(f.first);
                if (uid != lastUID || !last) {
                    lastUID = uid;
                    last = nullptr;
                    for (TMKFileData *file : Files)
                        if (file->SegmentUID.compare(uid, Qt::CaseInsensitive) == 0)
                            last = file;
                }
                // The file is no longer in the folder: its entry is dropped and the rest of the
                // edition is kept.
                if (!last)
                    continue;
                const TCfgNode *index = f.second->Member("File Edition Index");
                const qint64 e = index && index->IntInRange ? index->Int : 0;
                // The index was written for the file's editions of that time.
                if (e < 0 || e >= last->FileEditions.size())
                    continue;
                edition->AddFile(last)->EditionIndex = qint32(e);
            }
            // An edition whose entries were all dropped is left out, so each one read here has at
            // least one file.
            if (edition->Count() > 0)
                MenuEditions.Append(std::move(edition));
        }
    }
    // 0 stands unless the stored index lies within the editions that were really added; with three
    // of them, 1 and 2 are taken and 3 falls back to 0.
    DefaultEditionIndex = 0;
    if (defaultIndex && defaultIndex->IntInRange && defaultIndex->Int > 0
        && defaultIndex->Int < MenuEditions.Count())
        DefaultEditionIndex = qint32(defaultIndex->Int);
    return true;
}
