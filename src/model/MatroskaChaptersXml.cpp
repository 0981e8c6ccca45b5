#include "model/MatroskaChaptersXml.h"

#include "base/ProgramHeap.h"
#include "base/RegEx.h"
#include "base/TextFiles.h"
#include "base/Texts.h"
#include "base/XmlGuard.h"
#include "langtags/LegacyLanguages.h"
#include "model/ChapterLimits.h"
#include "model/MediaInfoNames.h"
#include "model/SimpleChapters.h"
#include "model/TimesEx.h"
#include "model/XmlBinaryValues.h"
#include "model/XmlElementRules.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QStringConverter>
#include <QVarLengthArray>
#include <QXmlStreamReader>

#include <algorithm>
#include <array>
#include <exception>
#include <functional>
#include <string>
#include <iterator>
#include <new>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

namespace {

const QString kInvalid = QStringLiteral("invalid");
const QString kDoctypeComment =
    QStringLiteral(" <!DOCTYPE Chapters SYSTEM \"matroskachapters.dtd\"> ");

constexpr int kMaxElementDepth = MaxXmlDepth;

// The elements whose text is binary data, read by their format attribute.
bool IsBinaryChapterElement(QStringView name)
{
    return name == QLatin1String("ChapterSegmentUID") || name == QLatin1String("ChapterProcessPrivate")
        || name == QLatin1String("ChapterProcessData");
}

// A UID as mkvmerge reads it (MkvmergeUnsigned, from 1 to 2^64 - 1), written without blanks, a
// plus sign and leading zeros; empty when the text is none. mkvmerge refuses the whole file for
// one bad UID.
QString MuxableUIDText(const QString &text)
{
    // Most UIDs stand as they are: kept shared, not copied.
    if (IsValidUIDText(text))
        return text;
    const std::optional<quint64> number = MkvmergeUnsigned(text);
    return number && *number != 0 ? QString::number(*number) : QString();
}

// A chapter without a UID (none in its file, or emptied in the tree) gets one made.
void GiveUID(TChapterAtom *atom)
{
    if (atom->ChapterUID.isEmpty())
        atom->ChapterUID = GenerateChapterUID();
}

// A time as mkvmerge reads it (MkvmergeTime); false when it refuses the text. A text as the
// writer writes it is kept as it stands (shared, not copied); any other the writer's form of the
// same time.
bool ReadTime(TChapterAtom *atom, const QString &raw, bool isEnd)
{
    const std::optional<qint64> ns = MkvmergeTime(raw);
    if (!ns)
        return false;
    if (raw.size() == 18 && raw.at(8) == u'.' && raw.at(2) == u':' && raw.at(5) == u':') {
        // The common case, checked without making the text again.
        if (isEnd) {
            atom->End = *ns;
            atom->EndText = raw;
        } else {
            atom->Start = *ns;
            atom->StartText = raw;
        }
        return true;
    }
    if (isEnd) {
        // Also an end of 0 must keep its text: an empty text means "no end".
        atom->End = *ns;
        atom->EndText = NsToTimeText(*ns, tfHHMMSSNS);
    } else {
        atom->SetStart(*ns);
    }
    return true;
}

// Appends text as XML character data: markup characters escaped, a CR kept as a reference
// (a raw one would be read back as LF), and what XML cannot carry at all left out.
void AppendEscaped(std::u16string &out, const QString &text)
{
    const qsizetype n = text.size();
    const char16_t *data = reinterpret_cast<const char16_t *>(text.constData());
    qsizetype clean = 0; // start of the run not yet copied
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = data[i];
        const char16_t *replacement = nullptr;
        bool drop = false;
        if (c < 0x20) {
            if (c == 0x0D)
                replacement = u"&#13;";
            else
                drop = c != 0x09 && c != 0x0A;
        } else if (c == u'&') {
            replacement = u"&amp;";
        } else if (c == u'<') {
            replacement = u"&lt;";
        } else if (c == u'>') {
            replacement = u"&gt;";
        } else if (c >= 0xD800) {
            if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(data[i + 1])) {
                ++i;
                continue;
            }
            drop = QChar::isSurrogate(c) || c == 0xFFFE || c == 0xFFFF;
        }
        if (!replacement && !drop)
            continue;
        out.append(data + clean, size_t(i - clean));
        if (replacement)
            out += replacement;
        clean = i + 1;
    }
    out.append(data + clean, size_t(n - clean));
}

// The few writer operations the chapters file needs, one element or comment per line,
// nested ones indented by two blanks.
class TXmlLines
{
public:
    // Into out, or through file when out is null.
    TXmlLines(QString *out, TTextFileWriter *file) : m_out(out), m_file(file) { m_buf.reserve(2 * kFlushAt); }
    ~TXmlLines() { Flush(); }

    void writeRaw(const char16_t *text) { m_buf += text; }
    // Everything written reaches the text or the file; false when the file refused it.
    bool Finish()
    {
        Flush();
        return !m_file || !m_file->Failed();
    }

    void writeComment(const QString &text)
    {
        Indent();
        m_buf += u"<!--";
        Add(text);
        m_buf += u"-->\n";
        Spill();
    }
    void writeStartElement(const QString &name)
    {
        Indent();
        m_buf += u'<';
        Add(name);
        m_buf += u">\n";
        m_open.push_back(name);
        Spill();
    }
    void writeEndElement()
    {
        const QString name = m_open.back();
        m_open.pop_back();
        Indent();
        m_buf += u"</";
        Add(name);
        m_buf += u">\n";
        Spill();
    }
    // attribute: written as format="hex" when set.
    void writeTextElement(const QString &name, const QString &text, bool hexFormat = false)
    {
        Indent();
        m_buf += u'<';
        Add(name);
        if (hexFormat)
            m_buf += u" format=\"hex\"";
        m_buf += u'>';
        AppendEscaped(m_buf, text);
        m_buf += u"</";
        Add(name);
        m_buf += u">\n";
        Spill();
    }

private:
    // Millions of small pieces are written for large files: they gather in a plain buffer that
    // goes into the text in large blocks.
    static constexpr size_t kFlushAt = 32 * 1024;

    void Add(const QString &text) { m_buf.append(reinterpret_cast<const char16_t *>(text.constData()), size_t(text.size())); }
    void Spill()
    {
        if (m_buf.size() >= kFlushAt)
            Flush();
    }
    void Flush()
    {
        if (m_out)
            m_out->append(reinterpret_cast<const QChar *>(m_buf.data()), qsizetype(m_buf.size()));
        else
            m_file->WriteText(QStringView(m_buf.data(), qsizetype(m_buf.size())));
        m_buf.clear();
    }
    void Indent() { m_buf.append(2 * m_open.size(), u' '); }

    QString *m_out;
    TTextFileWriter *m_file;
    std::u16string m_buf;
    std::vector<QString> m_open;
};

class TChaptersWriter
{
public:
    TChaptersWriter(QString *out, TTextFileWriter *file, bool writeComments)
        : m_w(out, file), m_comments(writeComments)
    {
        m_w.writeRaw(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    }

    bool Finish() { return m_w.Finish(); }

    void Write(TMkChapters &chapters)
    {
        m_w.writeComment(kDoctypeComment);
        Comment(chapters.FileComment);
        m_w.writeStartElement(QStringLiteral("Chapters"));
        for (TEditionEntry *edition : chapters.Editions) {
            Comment(edition->Comment);
            m_w.writeStartElement(QStringLiteral("EditionEntry"));
            if (!edition->EditionUID.isEmpty())
                Text(QStringLiteral("EditionUID"), edition->EditionUID);
            Flag(QStringLiteral("EditionFlagHidden"), edition->FlagHidden);
            Flag(QStringLiteral("EditionFlagDefault"), edition->FlagDefault);
            if (edition->FlagOrdered)
                Flag(QStringLiteral("EditionFlagOrdered"), true);
            for (TChapterAtom *atom : edition->Atoms)
                Atom(atom);
            m_w.writeEndElement();
        }
        m_w.writeEndElement();
    }

private:
    void Comment(const QString &text)
    {
        if (m_comments && !text.isEmpty())
            m_w.writeComment(SafeXmlCommentText(XmlSafeText(text))); // dropping may join dashes
    }
    void Text(const QString &name, const QString &text) { m_w.writeTextElement(name, text); }
    void Flag(const QString &name, bool value)
    {
        m_w.writeTextElement(name, value ? QStringLiteral("1") : QStringLiteral("0"));
    }
    void HexText(const QString &name, const QString &text) { m_w.writeTextElement(name, text, true); }

    void Atom(TChapterAtom *atom)
    {
        Comment(atom->Comment);
        m_w.writeStartElement(QStringLiteral("ChapterAtom"));
        GiveUID(atom);
        Text(QStringLiteral("ChapterUID"), atom->ChapterUID);
        if (!atom->ChapterStringUID.isEmpty())
            Text(QStringLiteral("ChapterStringUID"), atom->ChapterStringUID);
        Text(QStringLiteral("ChapterTimeStart"), atom->StartText);
        if (!atom->EndText.isEmpty())
            Text(QStringLiteral("ChapterTimeEnd"), atom->EndText);
        Flag(QStringLiteral("ChapterFlagHidden"), atom->FlagHidden);
        Flag(QStringLiteral("ChapterFlagEnabled"), atom->FlagEnabled);
        if (!atom->SegmentUID.isEmpty())
            HexText(QStringLiteral("ChapterSegmentUID"), atom->SegmentUID);
        if (!atom->SegmentEditionUID.isEmpty())
            Text(QStringLiteral("ChapterSegmentEditionUID"), atom->SegmentEditionUID);
        if (!atom->PhysicalEquiv.isEmpty())
            Text(QStringLiteral("ChapterPhysicalEquiv"), atom->PhysicalEquiv);

        bool trackOpen = false;
        for (const TChapterTrackNumber *track : atom->Tracks) {
            if (track->TrackUID.trimmed().isEmpty())
                continue;
            // Written, it would make the muxer refuse the whole file.
            const QString uid = MuxableUIDText(track->TrackUID);
            if (uid.isEmpty())
                throw std::runtime_error(
                    OwnText(QStringLiteral("The chapter \"%1\" names the track \"%2\", which is no track UID (a "
                                   "number from 1 to 18446744073709551615); the muxer refuses such a file."))
                        .arg(atom->Name, track->TrackUID)
                        .toStdString());
            if (!trackOpen) {
                m_w.writeStartElement(QStringLiteral("ChapterTrack"));
                trackOpen = true;
            }
            Comment(track->Comment);
            Text(QStringLiteral("ChapterTrackNumber"), uid);
        }
        if (trackOpen)
            m_w.writeEndElement();

        for (TChapterDisplay *display : atom->Displays) {
            LegacyLists(display);
            m_w.writeStartElement(QStringLiteral("ChapterDisplay"));
            Text(QStringLiteral("ChapterString"), display->ChapterString);
            for (const QString &code : std::as_const(display->Languages))
                Text(QStringLiteral("ChapterLanguage"), code);
            for (const QString &code : std::as_const(display->Countries))
                Text(QStringLiteral("ChapterCountry"), code);
            for (const QString &tag : std::as_const(display->LanguagesIETF))
                Text(QStringLiteral("ChapLanguageIETF"), tag);
            m_w.writeEndElement();
        }

        for (const TChapterProcess *process : atom->Processes) {
            Comment(process->Comment);
            m_w.writeStartElement(QStringLiteral("ChapterProcess"));
            Text(QStringLiteral("ChapterProcessCodecID"), process->CodecID);
            if (!process->PrivateData.isEmpty())
                HexText(QStringLiteral("ChapterProcessPrivate"), process->PrivateData);
            for (const TChapterProcessCommand *command : process->Commands) {
                Comment(command->Comment);
                m_w.writeStartElement(QStringLiteral("ChapterProcessCommand"));
                Text(QStringLiteral("ChapterProcessTime"), command->Time);
                HexText(QStringLiteral("ChapterProcessData"), command->Data);
                m_w.writeEndElement();
            }
            m_w.writeEndElement();
        }

        for (TChapterAtom *nested : atom->Atoms)
            Atom(nested);
        m_w.writeEndElement();
    }

    // The legacy lists of the display from its tags; files repeat the same few tag lists, so
    // each is derived once per file.
    void LegacyLists(TChapterDisplay *display)
    {
        const QString key = display->LanguagesIETF.join(QLatin1Char('\n'));
        auto it = m_legacy.constFind(key);
        if (it == m_legacy.constEnd()) {
            QStringList languages;
            QStringList countries;
            AddLegacyFromIETFLanguages(display->LanguagesIETF, languages, &countries);
            it = m_legacy.insert(key, {languages, countries});
        }
        display->Languages = it->first;
        display->Countries = it->second;
    }

    TXmlLines m_w;
    bool m_comments;
    QHash<QString, QPair<QStringList, QStringList>> m_legacy;
};

// Reads chapters XML from a stream of parse events (from the XML stream reader, or from a
// walk over a given document) into a separate tree; the caller's tree is only touched once
// the whole document turned out readable.
class TChaptersXmlReader
{
public:
    // Its separate tree does not make an editor forget its remembered name source.
    explicit TChaptersXmlReader(const TChapterEditOptions &options)
        : m_lastEndAsDuration(options.LastEndTimeAsDuration), m_options(options), m_tree(TMkChapters::TScratch{})
    {
        m_stack.reserve(32);
        m_stack.emplace_back();
        m_stack.back().kind = fkDocument;
        // Bulk mode: new chapters start at 0 without an end and nothing is renumbered.
        m_tree.SetLoading(true, false);
    }

    TMkChapters &Tree() { return m_tree; }
    // Back to the state before the first event.
    void Reset()
    {
        m_tree.Clear();
        m_stack.clear();
        m_stack.emplace_back();
        m_stack.back().kind = fkDocument;
        m_failure.clear();
        m_fileComment.clear();
        m_rootIsChapters = false;
        m_rootHasEdition = false;
        m_depth = 0;
        m_atomCount = 0;
        m_renewedUIDs = 0;
        m_leftOut = 0;
    }
    bool Failed() const { return !m_failure.isEmpty(); }
    // Refused, and the file known to be chapters (its root and first edition): the rest of the
    // file changes nothing. (Whether another kind of file is well-formed is told by the rest.)
    bool Settled() const { return Failed() && m_rootIsChapters && m_rootHasEdition; }
    const QString &Failure() const { return m_failure; }
    bool IsChapters() const { return m_rootIsChapters && m_rootHasEdition; }
    // Whether the root is Chapters without an EditionEntry, which mkvmerge reads as no chapters.
    bool RootWithoutEdition() const { return m_rootIsChapters && !m_rootHasEdition; }
    // Why a file that is not IsChapters gives none: what mkvmerge refuses in it, or that it holds
    // no edition; for another root kInvalid, which leaves it to the readers of other files.
    QString NotChaptersText() const
    {
        if (!RootWithoutEdition())
            return kInvalid;
        return Failed() ? m_failure
                        : OwnText(QStringLiteral("<Chapters> in line %1 holds no <EditionEntry>; the file holds no "
                                                 "chapters."))
                              .arg(m_rootLine);
    }
    const QString &FileComment() const { return m_fileComment; }
    // What the reading changed so that the chapters can be muxed as read.
    QStringList Notes() const
    {
        QStringList notes;
        if (m_renewedUIDs > 0)
            notes << RenewedChapterUIDsNote(m_renewedUIDs);
        if (m_leftOut == 1)
            notes << OwnText(QStringLiteral("1 element that mkvmerge takes but the chapters editor cannot keep was "
                                            "left out: <%1> in line %2."))
                         .arg(m_firstLeftOut)
                         .arg(m_firstLeftOutLine);
        else if (m_leftOut > 1)
            notes << OwnText(QStringLiteral("%1 elements that mkvmerge takes but the chapters editor cannot keep "
                                            "were left out; the first: <%2> in line %3."))
                         .arg(m_leftOut)
                         .arg(m_firstLeftOut)
                         .arg(m_firstLeftOutLine);
        return notes;
    }

    // How the driver's positions (given with each start) become line numbers; by default they
    // are line numbers.
    void SetLineOf(std::function<qint64(qint64)> lineOf) { m_lineOf = std::move(lineOf); }

    // form: what the element's format attribute names (format: the attribute as written), looked
    // at for the binary elements only; where: the driver's position of the start tag.
    void StartElement(QStringView name, TXmlBinaryForm form, qint64 where, QStringView format = {})
    {
        // The kind of the file counts also past a failure: a file of another kind is none of
        // this reader's business, whatever stands in it.
        if (++m_depth == 2 && name == QLatin1String("EditionEntry"))
            m_rootHasEdition = true;
        if (Failed())
            return;
        m_where = where;
        if (int(m_stack.size()) > kMaxElementDepth) {
            Fail(OwnText(QStringLiteral("Elements nested deeper than %1 levels (line %2)")).arg(kMaxElementDepth).arg(Line()));
            return;
        }
        const int p = int(m_stack.size()) - 1;
        TFrame child;
        child.kind = fkSkip;
        child.where = where;
        child.edition = m_stack[p].edition;
        child.atom = m_stack[p].atom;
        child.display = m_stack[p].display;
        child.process = m_stack[p].process;
        child.command = m_stack[p].command;
        child.textOwner = m_stack[p].textOwner;
        switch (m_stack[p].kind) {
        case fkDocument:
            child.kind = fkRoot;
            m_rootIsChapters = name == QLatin1String("Chapters");
            m_rootLine = Line();
            if (!m_rootIsChapters)
                Fail(WrongRootText(name, Line(), u"Chapters"));
            break;
        case fkRoot:
            if (name == QLatin1String("EditionEntry"))
                StartEdition(child);
            else
                Other(child, name, p);
            break;
        case fkEdition:
            if (name == QLatin1String("ChapterAtom"))
                StartAtom(child, p);
            else
                StartValue(child, fkEditionField, name, p, form, format);
            break;
        case fkAtom:
            if (name == QLatin1String("ChapterAtom")) {
                StartAtom(child, p);
            } else if (name == QLatin1String("ChapterDisplay")) {
                child.kind = fkDisplay;
                child.index = m_stack[p].displays++;
                child.display =
                    child.atom->Displays.Append(std::make_unique<TChapterDisplay>());
            } else if (name == QLatin1String("ChapterProcess")) {
                child.kind = fkProcess;
                child.process = child.atom->AddProcess(QStringLiteral("0"), QString());
                child.process->Comment = NearestFirst(m_stack[p].comments);
            } else if (name == QLatin1String("ChapterTrack")) {
                if (Once(afTrack, p, name))
                    child.kind = fkTrack;
            } else {
                StartValue(child, fkAtomField, name, p, form, format);
            }
            break;
        case fkTrack:
            StartValue(child, fkTrackNumber, name, p, form, format);
            if (child.kind == fkTrackNumber)
                child.comment = NearestFirst(m_stack[p].comments);
            break;
        case fkDisplay: StartValue(child, fkDisplayField, name, p, form, format); break;
        case fkProcess:
            if (name == QLatin1String("ChapterProcessCommand")) {
                child.kind = fkCommand;
                child.command = child.process->AddCommand(QStringLiteral("2"), QString());
                child.command->Comment = NearestFirst(m_stack[p].comments);
            } else {
                StartValue(child, fkProcessField, name, p, form, format);
            }
            break;
        case fkCommand: StartValue(child, fkCommandField, name, p, form, format); break;
        case fkSkip:
        case fkLeftOut:
            break; // inside an element that is not kept: not looked at
        default:
            // A value's element holds text only; mkvmerge refuses any element in it.
            Fail(NoValidChildText(name, Line(), FrameName(m_stack[p])));
            break;
        }
        // Comments only count for the element right behind them; at the root they wait for
        // the next edition whatever stands between.
        if (m_stack[p].kind != fkDocument)
            m_stack[p].comments.clear();
        if (Failed())
            return;
        m_stack.push_back(std::move(child));
        if (m_stack.back().kind >= fkEditionField && m_stack.back().kind <= fkCommandField)
            m_stack.back().textOwner = int(m_stack.size()) - 1;
    }

    void EndElement()
    {
        --m_depth;
        if (Failed() || m_stack.size() <= 1)
            return;
        TFrame &f = m_stack.back();
        if (f.binary && !ReadBinary(f))
            return;
        switch (f.kind) {
        case fkEditionField: EndEditionField(f); break;
        case fkAtomField: EndAtomField(f); break;
        case fkTrackNumber: {
            QString uid;
            if (UID(f, uid))
                f.atom->AddTrack(uid)->Comment = f.comment;
            break;
        }
        case fkDisplayField: EndDisplayField(f); break;
        case fkProcessField:
            if (f.field == pfCodec)
                Unsigned(f, f.process->CodecID);
            else
                f.process->PrivateData = f.text;
            break;
        case fkCommandField:
            if (f.field == cfTime)
                Unsigned(f, f.command->Time);
            else
                f.command->Data = f.text.toLower();
            break;
        case fkAtom:
            Require(f, afStart, "ChapterTimeStart");
            GiveUID(f.atom);
            break;
        case fkTrack: Require(f, 0, "ChapterTrackNumber"); break;
        case fkCommand:
            // Neither has a default: mkvmerge stops on a command without one.
            Require(f, cfTime, "ChapterProcessTime");
            Require(f, cfData, "ChapterProcessData");
            break;
        case fkDisplay:
            Require(f, dfString, "ChapterString");
            EndDisplay(f.display);
            break;
        case fkEdition:
            Require(f, kAtomSeen, "ChapterAtom");
            EndEdition(f.edition);
            RenewDuplicateUIDs(f.edition);
            break;
        default: break;
        }
        m_stack.pop_back();
    }

    // cdata: the text of a CDATA section, which counts also when it is blank.
    void Characters(QStringView text, bool whitespaceOnly, bool cdata = false)
    {
        // Blank text between elements is no node of the document.
        if (Failed() || (whitespaceOnly && !cdata))
            return;
        TFrame &top = m_stack.back();
        if (top.textOwner >= 0) {
            // mkvmerge takes a value's first piece of text: a comment, an instruction or a CDATA
            // section ends it, and a CDATA section is a piece of its own.
            TFrame &owner = m_stack[size_t(top.textOwner)];
            if (owner.pieces == kPastFirstPiece || (cdata && owner.pieces == kInFirstPiece)) {
                owner.pieces = kPastFirstPiece;
                return;
            }
            // Most fields are one piece of text, kept by the tree as it is: sized exactly, an
            // appended text would carry spare room.
            if (owner.text.isEmpty())
                owner.text = text.toString();
            else
                owner.text += text;
            owner.pieces = cdata ? kPastFirstPiece : kInFirstPiece;
        }
        else if (top.kind != fkRoot && top.kind != fkDocument)
            top.comments.clear();
    }

    // A processing instruction: it ends a value's piece of text.
    void Instruction()
    {
        if (!Failed())
            EndPiece();
    }

    // An attribute of the element started last. mkvmerge reads one of an element that holds others
    // as a child element of its name holding the value, and refuses any on a value but the format
    // of binary data.
    void Attribute(QStringView name, QStringView value)
    {
        if (Failed())
            return;
        const TFrame &top = m_stack.back();
        if (top.kind == fkSkip || top.kind == fkLeftOut)
            return; // not looked into
        if (top.kind >= fkEditionField && top.kind <= fkCommandField) {
            if (!(top.binary && name == QLatin1String("format")))
                FailAt(top, RefusedAttributeText(FrameName(top), LineOf(top), name));
            return;
        }
        const qint64 where = top.where;
        m_inAttribute = true;
        StartElement(name, xbfBase64, where);
        m_inAttribute = false;
        Characters(value, false);
        EndElement();
    }

    void Comment(const QString &text)
    {
        if (Failed())
            return;
        TFrame &top = m_stack.back();
        if (top.kind == fkDocument) {
            if (text.contains(QLatin1String("DOCTYPE")))
                return;
            if (!m_fileComment.isEmpty())
                m_fileComment += QLatin1Char(' ');
            m_fileComment += text;
        } else if (top.textOwner < 0) {
            top.comments.append(text);
        } else {
            EndPiece();
        }
    }

    void Fail(const QString &message)
    {
        if (!m_failure.isEmpty())
            return;
        m_failure = message;
        // The chapters still open are handed on as read so far; their end is never read.
        for (const TFrame &f : m_stack)
            if (f.kind == fkAtom)
                GiveUID(f.atom);
    }

private:
    BoolTri m_lastEndAsDuration;
    TChapterEditOptions m_options; // the digits of renewed UIDs
    enum TFrameKind {
        fkDocument, fkRoot, fkEdition, fkAtom, fkTrack, fkDisplay, fkProcess, fkCommand,
        fkEditionField, fkAtomField, fkTrackNumber, fkDisplayField, fkProcessField,
        fkCommandField, fkSkip, fkLeftOut
    };
    // The children of each kind below, as the tables further down list them; a field is also
    // the bit of its parent's seen.
    enum { efUID, efHidden, efDefault, efOrdered, efDisplay };
    enum { kAtomSeen = 31 }; // the bit of seen for a chapter beneath an edition
    enum : quint8 { kNoPiece, kInFirstPiece, kPastFirstPiece };
    enum { afUID, afStringUID, afStart, afEnd, afHidden, afEnabled, afSegmentUID,
           afSegmentEditionUID, afPhysicalEquiv, afSkipType, afTrack };
    enum { dfString, dfLanguage, dfCountry, dfIETF };
    enum { pfCodec, pfPrivate };
    enum { cfTime, cfData };

    struct TFrame
    {
        TFrameKind kind = fkSkip;
        int field = -1;
        int textOwner = -1; // frame that collects the text below this one
        int index = 0;      // display position
        int depth = 0;      // of an edition 1, of its chapters 2 and deeper
        int displays = 0;
        quint32 seen = 0;   // fields already taken (the first one counts)
        TXmlBinaryForm form = xbfBase64; // of a binary field
        bool binary = false; // read by form when it ends
        quint8 pieces = kNoPiece; // of a value's text
        bool legacyGiven = false;
        qint64 where = 0;   // of a field's start tag
        QString format;     // of a binary field whose attribute names no form
        QString text;
        QString comment;
        QStringList comments; // comments since the last other child, in document order
        TEditionEntry *edition = nullptr;
        TChapterAtom *atom = nullptr;
        TChapterDisplay *display = nullptr;
        TChapterProcess *process = nullptr;
        TChapterProcessCommand *command = nullptr;

        void SetBinary(TXmlBinaryForm binaryForm, QStringView formatText)
        {
            binary = true;
            form = binaryForm;
            if (binaryForm == xbfUnknown)
                format = formatText.toString();
        }
    };

    // The elements a parent takes besides the ones with children of their own: its values, each
    // read into its field, and those the tree has no place for (left out), with what mkvmerge
    // allows of them.
    enum : quint8 {
        kMany = 0,
        kOnce = 1,    // one in the parent; mkvmerge refuses a second
        kBinary = 2,  // binary data, read by the format attribute
        kLeftOut = 4, // passed over with a note
    };
    struct TChildRule
    {
        const char *name;
        quint8 rules;
    };
    // By their field, as the enums above count them.
    static constexpr TChildRule kEditionFields[] = {
        {"EditionUID", kOnce}, {"EditionFlagHidden", kOnce}, {"EditionFlagDefault", kOnce},
        {"EditionFlagOrdered", kOnce}, {"EditionDisplay", kMany | kLeftOut}};
    static constexpr TChildRule kAtomFields[] = {
        {"ChapterUID", kOnce}, {"ChapterStringUID", kOnce}, {"ChapterTimeStart", kOnce},
        {"ChapterTimeEnd", kOnce}, {"ChapterFlagHidden", kOnce}, {"ChapterFlagEnabled", kOnce},
        {"ChapterSegmentUID", kOnce | kBinary}, {"ChapterSegmentEditionUID", kOnce},
        {"ChapterPhysicalEquiv", kOnce}, {"ChapterSkipType", kOnce | kLeftOut}};
    static constexpr TChildRule kTrackFields[] = {{"ChapterTrackNumber", kMany}};
    static constexpr TChildRule kDisplayFields[] = {
        {"ChapterString", kOnce}, {"ChapterLanguage", kMany}, {"ChapterCountry", kMany},
        {"ChapLanguageIETF", kMany}};
    static constexpr TChildRule kProcessFields[] = {{"ChapterProcessCodecID", kOnce},
                                                    {"ChapterProcessPrivate", kOnce | kBinary}};
    static constexpr TChildRule kCommandFields[] = {{"ChapterProcessTime", kOnce},
                                                    {"ChapterProcessData", kOnce | kBinary}};

    // The table of a value's frame kind.
    static std::span<const TChildRule> Fields(TFrameKind kind)
    {
        switch (kind) {
        case fkEditionField: return kEditionFields;
        case fkAtomField: return kAtomFields;
        case fkTrackNumber: return kTrackFields;
        case fkDisplayField: return kDisplayFields;
        case fkProcessField: return kProcessFields;
        case fkCommandField: return kCommandFields;
        default: return {};
        }
    }
    // The element a frame stands for, for the messages (the elements not kept are never
    // looked into).
    static QLatin1StringView FrameName(const TFrame &f)
    {
        switch (f.kind) {
        case fkRoot: return QLatin1StringView("Chapters");
        case fkEdition: return QLatin1StringView("EditionEntry");
        case fkAtom: return QLatin1StringView("ChapterAtom");
        case fkTrack: return QLatin1StringView("ChapterTrack");
        case fkDisplay: return QLatin1StringView("ChapterDisplay");
        case fkProcess: return QLatin1StringView("ChapterProcess");
        case fkCommand: return QLatin1StringView("ChapterProcessCommand");
        case fkEditionField:
        case fkAtomField:
        case fkTrackNumber:
        case fkDisplayField:
        case fkProcessField:
        case fkCommandField: return QLatin1StringView(Fields(f.kind)[size_t(f.field)].name);
        default: return QLatin1StringView();
        }
    }
    // The nearest comment first.
    static QString NearestFirst(const QStringList &comments)
    {
        QString result;
        for (qsizetype i = comments.size() - 1; i >= 0; --i) {
            if (!result.isEmpty())
                result += QLatin1Char(' ');
            result += comments.at(i);
        }
        return result;
    }

    // False, the reading failed, when the parent holds such an element already: mkvmerge
    // allows one ("Only one instance of <...> is allowed").
    bool Once(int field, int p, QStringView name)
    {
        if (!(m_stack[size_t(p)].seen & (1u << field))) {
            m_stack[size_t(p)].seen |= 1u << field;
            return true;
        }
        Fail(SecondInstanceText(name, Line(), name, FrameName(m_stack[size_t(p)])));
        return false;
    }

    // The child name of the parent at p, when the parent's table (that of its values' frame
    // kind) has it: started as a value of that kind or left out; any other is refused (Other).
    void StartValue(TFrame &child, TFrameKind kind, QStringView name, int p, TXmlBinaryForm form,
                    QStringView format)
    {
        const std::span<const TChildRule> fields = Fields(kind);
        for (size_t i = 0; i < fields.size(); ++i) {
            if (name != QLatin1StringView(fields[i].name))
                continue;
            const quint8 rules = fields[i].rules;
            if ((rules & kOnce) && !Once(int(i), p, name))
                return;
            m_stack[size_t(p)].seen |= 1u << i;
            if (rules & kLeftOut) {
                LeaveOut(child, name);
                return;
            }
            child.kind = kind;
            child.field = int(i);
            if (rules & kBinary)
                child.SetBinary(form, format);
            return;
        }
        Other(child, name, p);
    }

    // An element the parent does not take: mkvmerge refuses the file, and so does the reading
    // (it never becomes an edition or anything else). Only its padding is passed over.
    void Other(TFrame &child, QStringView name, int p)
    {
        if (IsXmlVoidElement(name))
            child.kind = fkSkip;
        else if (m_inAttribute)
            Fail(AttributeNoChildText(name, Line(), FrameName(m_stack[size_t(p)])));
        else
            Fail(NoValidChildText(name, Line(), FrameName(m_stack[size_t(p)])));
    }

    // What stands after the first piece of a value's text is not the value's.
    void EndPiece()
    {
        const TFrame &top = m_stack.back();
        if (top.textOwner >= 0 && m_stack[size_t(top.textOwner)].pieces == kInFirstPiece)
            m_stack[size_t(top.textOwner)].pieces = kPastFirstPiece;
    }

    // An element mkvmerge takes that the tree has no place for: passed over, and the load says so.
    void LeaveOut(TFrame &child, QStringView name)
    {
        child.kind = fkLeftOut;
        if (m_leftOut++ == 0) {
            m_firstLeftOut = name.toString();
            m_firstLeftOutLine = Line();
        }
    }

    void StartEdition(TFrame &child)
    {
        TFrame &root = m_stack.back();
        const int index = m_tree.Count();
        child.kind = fkEdition;
        child.edition = m_tree.AddEdition(index, 0, false, false, false);
        if (!child.edition) {
            Fail(OwnText(QStringLiteral("Cannot add an edition")));
            return;
        }
        child.edition->Comment = root.comments.join(QLatin1Char(' '));
        root.comments.clear();
        child.depth = 1;
        m_editionAtoms = 0;
    }

    void StartAtom(TFrame &child, int p)
    {
        m_stack[size_t(p)].seen |= 1u << kAtomSeen;
        if (++m_atomCount > MaxChapters) {
            Fail(TooManyChaptersText());
            return;
        }
        TFrame &parent = m_stack[size_t(p)];
        // The edition stands at depth 1, so a chapter's level is its parent's depth.
        if (parent.depth >= MaxChapterNesting + 1) {
            Fail(NestedTooDeepText(true, Line()));
            return;
        }
        ++m_editionAtoms;
        child.kind = fkAtom;
        child.depth = parent.depth + 1;
        // Appended in place, without a UID: most files give one, and one made for every
        // chapter only to be replaced by the file's took much of the reading time. The
        // chapter's end makes one when the file gave none.
        auto atom = std::make_unique<TChapterAtom>();
        atom->EditionOrdered = parent.edition->FlagOrdered;
        child.atom = (parent.kind == fkAtom ? parent.atom->Atoms : parent.edition->Atoms).Append(std::move(atom));
        child.atom->Comment = NearestFirst(parent.comments);
        child.display = nullptr;
        child.process = nullptr;
        child.command = nullptr;
    }

    qint64 Line() const { return m_lineOf ? m_lineOf(m_where) : m_where; }
    qint64 LineOf(const TFrame &f) const { return m_lineOf ? m_lineOf(f.where) : f.where; }
    void FailAt(const TFrame &f, const QString &message)
    {
        m_where = f.where;
        Fail(message);
    }
    // A child mkvmerge requires (by its bit of seen) at the end of the element that lacks it.
    void Require(const TFrame &f, int bit, const char *child)
    {
        if (!(f.seen & (1u << bit)))
            FailAt(f, MissingChildText(FrameName(f), LineOf(f), QLatin1StringView(child)));
    }

    // The field's text turned into the hex text the tree keeps; false (the reading failed, as
    // mkvmerge refuses the file) when it is none in its form.
    bool ReadBinary(TFrame &f)
    {
        QString hex;
        const TXmlBinaryFault fault = XmlBinaryToHex(f.text, f.form, hex);
        if (fault != xbkNone) {
            m_where = f.where;
            Fail(XmlBinaryFaultText(fault, QString(FrameName(f)), Line(), f.format));
            return false;
        }
        f.text = hex;
        return true;
    }

    // The field's value as mkvmerge reads it; false, the reading failed, for a text it refuses.
    bool Flag(const TFrame &f, bool &flag)
    {
        const std::optional<bool> value = MkvmergeFlag(f.text);
        if (value) {
            flag = *value;
            return true;
        }
        FailAt(f, NoFlagText(FrameName(f), LineOf(f), f.text));
        return false;
    }
    bool UID(const TFrame &f, QString &uid)
    {
        const std::optional<quint64> value = MkvmergeUID(f.text);
        if (value) {
            uid = NumberText(f.text, *value);
            return true;
        }
        FailAt(f, NoUIDText(FrameName(f), LineOf(f), f.text));
        return false;
    }
    bool Unsigned(const TFrame &f, QString &number)
    {
        const std::optional<quint64> value = MkvmergeUnsigned(f.text);
        if (value) {
            number = NumberText(f.text, *value);
            return true;
        }
        FailAt(f, NoUnsignedText(FrameName(f), LineOf(f), f.text));
        return false;
    }
    // Most numbers stand as the writer writes them: kept shared, not copied.
    static QString NumberText(const QString &text, quint64 value)
    {
        return IsValidUIDText(text) || text == QLatin1String("0") ? text : QString::number(value);
    }

    void EndEditionField(TFrame &f)
    {
        switch (f.field) {
        case efUID: UID(f, f.edition->EditionUID); break;
        case efHidden: Flag(f, f.edition->FlagHidden); break;
        case efDefault: Flag(f, f.edition->FlagDefault); break;
        case efOrdered: Flag(f, f.edition->FlagOrdered); break;
        }
    }

    void EndAtomField(TFrame &f)
    {
        TChapterAtom *atom = f.atom;
        switch (f.field) {
        case afUID: UID(f, atom->ChapterUID); break;
        case afStringUID: atom->ChapterStringUID = f.text; break;
        case afStart:
        case afEnd:
            if (!ReadTime(atom, f.text, f.field == afEnd))
                FailAt(f, NoTimeText(FrameName(f), LineOf(f), f.text));
            break;
        case afHidden: Flag(f, atom->FlagHidden); break;
        case afEnabled: Flag(f, atom->FlagEnabled); break;
        case afSegmentUID: atom->SegmentUID = f.text; break;
        case afSegmentEditionUID: UID(f, atom->SegmentEditionUID); break;
        case afPhysicalEquiv: Unsigned(f, atom->PhysicalEquiv); break;
        }
    }

    void EndDisplayField(TFrame &f)
    {
        TChapterDisplay *display = f.display;
        switch (f.field) {
        case dfString:
            display->ChapterString = f.text;
            if (m_stack[m_stack.size() - 2].index == 0)
                f.atom->Name = f.text;
            break;
        case dfLanguage:
            // mkvmerge checks the legacy codes also where a tag makes them unused.
            if (!LegacyCodeRead(f, false))
                return;
            display->AddLanguage(f.text);
            m_stack[m_stack.size() - 2].legacyGiven = true;
            break;
        case dfCountry:
            if (!LegacyCodeRead(f, true))
                return;
            display->AddCountry(f.text);
            break;
        case dfIETF: {
            const std::optional<QString> tag = MkvmergeLanguageTag(f.text);
            if (!tag)
                FailAt(f, BlankInLanguageTagText(FrameName(f), LineOf(f), f.text));
            else if (tag->isEmpty())
                FailAt(f, EmptyLanguageText(FrameName(f), LineOf(f)));
            else
                display->LanguagesIETF.append(*tag);
            break;
        }
        }
    }

    // Whether mkvmerge reads the legacy code of the field; the file is refused when not. Files
    // repeat one code: the last one read is not looked up again.
    bool LegacyCodeRead(const TFrame &f, bool country)
    {
        QString &last = country ? m_lastCountry : m_lastLanguage;
        if (f.text == last && !last.isNull())
            return true;
        if ((country ? LegacyCountryToRegion(f.text) : LegacyLanguageToIETF(f.text)).isEmpty()) {
            m_where = f.where;
            Fail(NoLegacyCodeText(country ? u"ChapterCountry" : u"ChapterLanguage", Line(), f.text, country));
            return false;
        }
        last = f.text;
        return true;
    }

    void EndDisplay(TChapterDisplay *display)
    {
        // The legacy elements only describe the display when it carries no IETF tag (the
        // muxers write them derived from the tags and ignore them when tags exist). Their
        // default "eng" thus must not add English to a display that names its language by tag.
        if (!display->LanguagesIETF.isEmpty()) {
            DropLegacyLists(display);
            // Files repeat the same few tag lists: the displays share one of each.
            const auto it = m_tagLists.constFind(display->LanguagesIETF);
            if (it != m_tagLists.constEnd())
                display->LanguagesIETF = *it;
            else
                m_tagLists.insert(display->LanguagesIETF);
            return;
        }
        if (!m_stack.back().legacyGiven)
            display->AddLanguage(QStringLiteral("eng"));
        // Files repeat the same few code sets: each is converted once per file.
        const QString key = display->Languages.join(QLatin1Char('\n')) + QLatin1Char('\t') +
                            display->Countries.join(QLatin1Char('\n'));
        auto it = m_fromLegacy.constFind(key);
        if (it == m_fromLegacy.constEnd()) {
            QStringList tags;
            AddIETFFromLegacyLanguages(tags, display->Languages, &display->Countries, false);
            it = m_fromLegacy.insert(key, tags);
        }
        display->LanguagesIETF = *it;
        DropLegacyLists(display);
    }

    // Freed, not only emptied: clear() keeps the block, some 80 bytes a display.
    static void DropLegacyLists(TChapterDisplay *display)
    {
        display->Languages = QStringList();
        display->Countries = QStringList();
    }

    static void MarkOrdered(TOwningList<TChapterAtom> &atoms, bool ordered)
    {
        for (TChapterAtom *atom : atoms) {
            atom->EditionOrdered = ordered;
            MarkOrdered(atom->Atoms, ordered);
        }
    }

    void EndEdition(TEditionEntry *edition) const
    {
        // The flag may stand behind the chapters in the file.
        if (edition->FlagOrdered)
            MarkOrdered(edition->Atoms, true);
        if (m_lastEndAsDuration != btFalse) {
            const TChapterAtom *last = edition->Atoms.Last();
            edition->SetDuration(last ? last->End : 0);
        }
    }

    void RenewDuplicateUIDs(TEditionEntry *edition)
    {
        m_renewedUIDs += RenewDuplicateChapterUIDs(*edition, m_options, m_editionAtoms);
    }

    TMkChapters m_tree;
    std::function<qint64(qint64)> m_lineOf;
    qint64 m_where = 0; // of the element started last
    QString m_lastLanguage; // the legacy codes read last
    QString m_lastCountry;
    QHash<QString, QStringList> m_fromLegacy;
    QSet<QStringList> m_tagLists;
    std::vector<TFrame> m_stack;
    QString m_failure;
    QString m_fileComment;
    bool m_rootIsChapters = false;
    bool m_rootHasEdition = false;
    qint64 m_rootLine = 0;
    int m_depth = 0; // of the element started last, the root's 1
    bool m_inAttribute = false; // an attribute read as a child element
    int m_atomCount = 0;
    int m_editionAtoms = 0; // in the edition being read, nested ones included
    int m_renewedUIDs = 0;
    int m_leftOut = 0; // elements mkvmerge takes that the tree cannot keep
    QString m_firstLeftOut;
    qint64 m_firstLeftOutLine = 0;
};

// A quick tokenizer for the plain chapters files that programs write, as the gate hands them
// on (OpenXml: UTF-8 of characters XML allows): names of ASCII letters, the predefined and
// numeric entities, comments, a document type without internal subset. It feeds the reader
// exactly what the platform's stream reader would feed it; at anything else (CDATA, processing
// instructions, bytes that are no UTF-8, any doubt about well-formedness) it answers false and
// the stream reader reads the document from the start. It reads the bytes as they are: a copy of
// a large file as UTF-16 cost more in fresh memory than the reading itself. Only the texts it
// hands on are decoded, into one reused buffer.
// It keeps the gate's limits as the gate counts them (one text: the characters between two tags
// of elements as written, or of one attribute value), and gives up before it hands on a text
// past them.
// Sink takes what the reader takes (StartElement, EndElement, Characters, Comment).
template <class Sink>
class TQuickXmlTokens
{
public:
    TQuickXmlTokens(QByteArrayView bytes, Sink &reader, const TXmlLimits &limits)
        : m_d(bytes.data()), m_n(bytes.size()), m_limits(limits), m_reader(reader)
    {
    }

    // After a complete run: the deepest element nesting, and the nodes counted as the shape
    // check counts the stream reader's tokens (start and end of the document, document type,
    // comments, elements, texts other than blanks as written).
    int Depth() const { return m_depth; }
    qint64 Nodes() const { return m_nodes; }

    bool Run()
    {
        if (At("\xEF\xBB\xBF"))
            m_pos += 3; // the byte-order mark
        if (At("<?xml") && !Declaration())
            return false;
        while (m_pos < m_n) {
            if (m_d[m_pos] == '<') {
                if (!Markup())
                    return false;
            } else if (!Text()) {
                return false;
            }
        }
        return m_rootSeen && m_open.empty() && TextWithin(m_n);
    }

private:
    bool At(const char *s) const
    {
        qsizetype i = m_pos;
        for (; *s; ++s, ++i)
            if (i >= m_n || m_d[i] != *s)
                return false;
        return true;
    }
    qsizetype Find(const char *s, qsizetype from) const
    {
        return QByteArrayView(m_d, m_n).indexOf(QByteArrayView(s), from);
    }
    // What each ASCII character is to the tokenizer, looked up once per character (the files
    // run to megabytes).
    enum : quint8 { kSpace = 1, kNameStart = 2, kNameChar = 4, kNotXml = 8, kNotPlain = 16, kMarkup = 32 };
    static constexpr std::array<quint8, 128> kAscii = [] {
        std::array<quint8, 128> t{};
        for (int c = 0; c < 0x20; ++c)
            t[c] = kNotXml;
        t['\t'] = t['\n'] = kSpace;
        t['\r'] = kSpace | kNotPlain;
        t[' '] = kSpace;
        for (int c = 'a'; c <= 'z'; ++c)
            t[c] = kNameStart | kNameChar;
        for (int c = 'A'; c <= 'Z'; ++c)
            t[c] = kNameStart | kNameChar;
        t['_'] = kNameStart | kNameChar;
        for (int c = '0'; c <= '9'; ++c)
            t[c] = kNameChar;
        t['-'] = t['.'] = kNameChar;
        t['&'] = t[']'] = kNotPlain;
        t['<'] = kMarkup;
        return t;
    }();
    // The longest name the stream reader takes (in characters; these names are ASCII).
    static constexpr qsizetype kMaxNameLength = 4096;
    static bool Is(char c, quint8 kind) { return uchar(c) < 128 && (kAscii[uchar(c)] & kind); }
    static bool IsSpace(char c) { return Is(c, kSpace); }
    static bool IsNameStart(char c) { return Is(c, kNameStart); }
    static bool IsNameChar(char c) { return Is(c, kNameChar); }
    // Characters XML allows in text.
    static bool IsXmlChar(char32_t c)
    {
        return c >= 0x20 ? (c != 0xFFFE && c != 0xFFFF) : (c == 0x09 || c == 0x0A || c == 0x0D);
    }
    // The character of the UTF-8 sequence at i (a lead byte of 0x80 or more): its length, 0
    // when the bytes are no UTF-8 (overlong forms, surrogates and values beyond U+10FFFF
    // included) or the character is none XML allows.
    int XmlCharAt(qsizetype i) const
    {
        // The well-formed sequences by their lead byte: length, bits of the lead byte, range of
        // the second byte (which rules out overlong forms, surrogates and values beyond U+10FFFF).
        struct TLead
        {
            uchar from, to;
            int len;
            uchar bits, lo, hi;
        };
        static constexpr TLead kLeads[] = {
            {0xC2, 0xDF, 2, 0x1F, 0x80, 0xBF}, {0xE0, 0xE0, 3, 0x0F, 0xA0, 0xBF},
            {0xE1, 0xEC, 3, 0x0F, 0x80, 0xBF}, {0xED, 0xED, 3, 0x0F, 0x80, 0x9F},
            {0xEE, 0xEF, 3, 0x0F, 0x80, 0xBF}, {0xF0, 0xF0, 4, 0x07, 0x90, 0xBF},
            {0xF1, 0xF3, 4, 0x07, 0x80, 0xBF}, {0xF4, 0xF4, 4, 0x07, 0x80, 0x8F},
        };
        const uchar b0 = uchar(m_d[i]);
        const TLead *lead = std::find_if(std::begin(kLeads), std::end(kLeads),
                                         [b0](const TLead &l) { return b0 >= l.from && b0 <= l.to; });
        if (lead == std::end(kLeads) || i + lead->len > m_n)
            return 0;
        char32_t c = b0 & lead->bits;
        for (int k = 1; k < lead->len; ++k) {
            const uchar b = uchar(m_d[i + k]);
            if (k == 1 ? (b < lead->lo || b > lead->hi) : (b < 0x80 || b > 0xBF))
                return 0;
            c = (c << 6) | (b & 0x3F);
        }
        return IsXmlChar(c) ? lead->len : 0;
    }
    // Past the character at m_pos (a lead byte of 0x80 or more); false when it is none XML takes.
    bool StepNonAscii()
    {
        const int len = XmlCharAt(m_pos);
        m_pos += len;
        return len > 0;
    }
    // Checked UTF-8 (XmlCharAt passed every sequence) as UTF-16 at the end of out.
    static void AppendDecoded(std::u16string &out, QByteArrayView bytes)
    {
        const qsizetype n = bytes.size();
        for (qsizetype i = 0; i < n;) {
            const uchar b0 = uchar(bytes[i]);
            if (b0 < 0x80) {
                out += char16_t(b0);
                ++i;
                continue;
            }
            const int len = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : 2;
            char32_t c = b0 & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
            for (int k = 1; k < len; ++k)
                c = (c << 6) | (uchar(bytes[i + k]) & 0x3F);
            if (c >= 0x10000) {
                out += QChar::highSurrogate(c);
                out += QChar::lowSurrogate(c);
            } else {
                out += char16_t(c);
            }
            i += len;
        }
    }
    QStringView Decoded(QByteArrayView bytes)
    {
        m_buf.clear();
        AppendDecoded(m_buf, bytes);
        return QStringView(m_buf.data(), qsizetype(m_buf.size()));
    }
    void SkipSpace()
    {
        while (m_pos < m_n && IsSpace(m_d[m_pos]))
            ++m_pos;
    }
    QByteArrayView Name()
    {
        const qsizetype start = m_pos;
        if (m_pos >= m_n || !IsNameStart(m_d[m_pos]))
            return {};
        while (m_pos < m_n && IsNameChar(m_d[m_pos]))
            ++m_pos;
        // A colon, a non-ASCII letter or anything unusual behind the name: not ours. Nor a name
        // longer than the stream reader takes.
        if (m_pos < m_n && !IsSpace(m_d[m_pos]) && m_d[m_pos] != '>' && m_d[m_pos] != '/' && m_d[m_pos] != '=')
            return {};
        if (m_pos - start > kMaxNameLength)
            return {};
        return QByteArrayView(m_d + start, m_pos - start);
    }

    // Whether the text that runs from the last tag of an element (or the document type, or the
    // start) up to `to` keeps the limit of one text.
    bool TextWithin(qsizetype to) const
    {
        return !LongerThanXmlText(QByteArrayView(m_d + m_runStart, to - m_runStart), m_limits.TextLength);
    }
    // The same at the tag of an element or the document type that begins at m_pos: a new text
    // runs from `next` on.
    bool TextEnds(qsizetype next)
    {
        if (!TextWithin(m_pos))
            return false;
        m_runStart = next;
        return true;
    }

    // Read as every route reads it; only version 1.0 in UTF-8 is this tokenizer's, anything else
    // goes to the stream reader (which refuses another version).
    bool Declaration()
    {
        const TXmlDeclaration declaration = ReadXmlDeclaration(QByteArrayView(m_d + m_pos, m_n - m_pos));
        if (declaration.Kind != TXmlDeclaration::Read || declaration.Version != "1.0"
            || (!declaration.Encoding.isEmpty()
                && QStringConverter::encodingForName(declaration.Encoding.constData()) != QStringConverter::Utf8))
            return false;
        m_pos += declaration.End;
        return true;
    }

    bool Markup()
    {
        if (At("<!--")) {
            const qsizetype end = Find("-->", m_pos + 4);
            if (end < 0)
                return false;
            const QByteArrayView body(m_d + m_pos + 4, end - m_pos - 4);
            if (body.contains("--") || body.endsWith('-'))
                return false;
            for (qsizetype i = m_pos + 4; i < end;) {
                const uchar c = uchar(m_d[i]);
                const int len = c < 0x80 ? int(IsXmlChar(c)) : XmlCharAt(i);
                if (!len)
                    return false;
                i += len;
            }
            if (!TextWithin(end + 3))
                return false;
            m_reader.Comment(NormalizedLines(body));
            ++m_nodes;
            m_pos = end + 3;
            return true;
        }
        if (At("<!DOCTYPE"))
        {
            // The document type is no text: one runs again behind it.
            if (!TextEnds(m_pos) || !Doctype())
                return false;
            m_runStart = m_pos;
            return true;
        }
        if (At("<!") || At("<?"))
            return false;
        if (!TextEnds(m_pos))
            return false;
        if (At("</")) {
            m_pos += 2;
            const QByteArrayView name = Name();
            SkipSpace();
            if (name.isEmpty() || m_pos >= m_n || m_d[m_pos] != '>' || m_open.empty() || m_open.back() != name)
                return false;
            ++m_pos;
            m_runStart = m_pos;
            m_open.pop_back();
            m_reader.EndElement();
            return true;
        }
        ++m_pos;
        const QByteArrayView name = Name();
        if (name.isEmpty() || (m_open.empty() && m_rootSeen))
            return false;
        QByteArrayView format;
        QVarLengthArray<QByteArrayView, 4> attributes;
        QVarLengthArray<QByteArrayView, 4> values;
        for (;;) {
            const qsizetype before = m_pos;
            SkipSpace();
            if (m_pos >= m_n)
                return false;
            if (m_d[m_pos] == '>' || m_d[m_pos] == '/')
                break;
            if (m_pos == before)
                return false; // attributes need blanks between them
            const QByteArrayView attribute = Name();
            // So many are left to the full reader, which refuses them (its check of each against
            // every other one grows with their square).
            if (attribute.isEmpty() || attributes.size() >= m_limits.Attributes || attributes.contains(attribute))
                return false;
            attributes.append(attribute);
            SkipSpace();
            if (m_pos >= m_n || m_d[m_pos] != '=')
                return false;
            ++m_pos;
            SkipSpace();
            if (m_pos >= m_n || (m_d[m_pos] != '"' && m_d[m_pos] != '\''))
                return false;
            const char quote = m_d[m_pos++];
            const qsizetype start = m_pos;
            while (m_pos < m_n && m_d[m_pos] != quote) {
                const uchar c = uchar(m_d[m_pos]);
                if (c >= 0x80) {
                    if (!StepNonAscii())
                        return false;
                    continue;
                }
                // Entities and line breaks in values are left to the full reader.
                if (c == '<' || c == '&' || c < 0x20)
                    return false;
                ++m_pos;
            }
            if (m_pos >= m_n || LongerThanXmlText(QByteArrayView(m_d + start, m_pos - start), m_limits.TextLength))
                return false;
            values.append(QByteArrayView(m_d + start, m_pos - start));
            if (attribute == "format")
                format = values.back();
            ++m_pos;
        }
        const bool empty = m_d[m_pos] == '/';
        if (empty) {
            if (m_pos + 1 >= m_n || m_d[m_pos + 1] != '>')
                return false;
            m_pos += 2;
        } else {
            ++m_pos;
        }
        m_rootSeen = true;
        m_runStart = m_pos;
        m_nodes += 1 + attributes.size();
        m_depth = std::max(m_depth, int(m_open.size()) + 1);
        // Past a limit the stream reader reads it: nothing more is built that is then thrown away
        // (the gate's markup pass may not have run before).
        if (m_depth > m_limits.Depth || m_nodes > m_limits.Nodes)
            return false;
        // Names are ASCII; the buffer keeps its size from name to name.
        m_name.resize(size_t(name.size()));
        std::copy(name.begin(), name.end(), m_name.begin());
        const QStringView wide(m_name.data(), qsizetype(m_name.size()));
        const QString formatText = QString::fromUtf8(format);
        m_reader.StartElement(wide, XmlBinaryFormOf(formatText), m_pos, formatText);
        for (qsizetype i = 0; i < attributes.size(); ++i)
            m_reader.Attribute(QString::fromLatin1(attributes[i]), QString::fromUtf8(values[i]));
        if (empty)
            m_reader.EndElement();
        else
            m_open.push_back(name);
        return true;
    }

    // One document type before the root, without internal subset: a name and an optional
    // SYSTEM or PUBLIC identifier (the document parser refuses a second one).
    bool Doctype()
    {
        if (m_rootSeen || m_doctypeSeen)
            return false;
        m_pos += 9;
        auto blanks = [this] {
            const qsizetype before = m_pos;
            SkipSpace();
            return m_pos > before;
        };
        auto literal = [this](bool publicId) {
            if (m_pos >= m_n || (m_d[m_pos] != '"' && m_d[m_pos] != '\''))
                return false;
            const char quote = m_d[m_pos++];
            for (; m_pos < m_n && m_d[m_pos] != quote; ++m_pos) {
                const uchar c = uchar(m_d[m_pos]);
                const bool letterOrDigit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
                if (!letterOrDigit && !(publicId ? c == ' ' || QByteArrayView("-()+,./:=?;!*#@$_%").contains(char(c))
                                                 : c >= 0x20 && c < 0x7F && c != '<' && c != '>' && c != '&'))
                    return false;
            }
            if (m_pos >= m_n)
                return false;
            ++m_pos;
            return true;
        };
        if (!blanks() || Name().isEmpty())
            return false;
        if (blanks()) {
            if (At("SYSTEM")) {
                m_pos += 6;
                if (!blanks() || !literal(false))
                    return false;
            } else if (At("PUBLIC")) {
                m_pos += 6;
                if (!blanks() || !literal(true) || !blanks() || !literal(false))
                    return false;
            }
            SkipSpace();
        }
        if (m_pos >= m_n || m_d[m_pos] != '>')
            return false;
        ++m_pos;
        m_doctypeSeen = true;
        ++m_nodes;
        return true;
    }

    // Text up to the next markup: line ends normalised, entities resolved.
    bool Text()
    {
        const qsizetype start = m_pos;
        bool plain = true;
        bool blank = true;
        while (m_pos < m_n) {
            const uchar c = uchar(m_d[m_pos]);
            if (c >= 0x80) {
                if (!StepNonAscii())
                    return false;
                blank = false;
                continue;
            }
            const quint8 k = kAscii[c];
            if (k & (kMarkup | kNotXml | kNotPlain)) {
                if (k & kMarkup)
                    break;
                if (k & kNotXml)
                    return false;
                plain = false;
            }
            if (!(k & kSpace))
                blank = false;
            ++m_pos;
        }
        const QByteArrayView raw(m_d + start, m_pos - start);
        if (m_open.empty())
            return blank; // only blanks outside the root
        if (!TextWithin(m_pos))
            return false;
        if (!blank)
            ++m_nodes;
        if (blank || plain) {
            m_reader.Characters(Decoded(raw), blank);
            return true;
        }
        if (raw.contains("]]>"))
            return false;
        m_buf.clear();
        for (qsizetype i = 0; i < raw.size(); ++i) {
            const char c = raw[i];
            if (c == '\r') {
                m_buf += u'\n';
                if (i + 1 < raw.size() && raw[i + 1] == '\n')
                    ++i;
            } else if (c == '&') {
                const qsizetype semi = raw.indexOf(';', i);
                if (semi < 0)
                    return false;
                const QByteArrayView entity = raw.sliced(i + 1, semi - i - 1);
                if (entity == "amp") m_buf += u'&';
                else if (entity == "lt") m_buf += u'<';
                else if (entity == "gt") m_buf += u'>';
                else if (entity == "quot") m_buf += u'"';
                else if (entity == "apos") m_buf += u'\'';
                else if (!CharReference(entity, m_buf))
                    return false;
                i = semi;
            } else {
                qsizetype to = i + 1;
                while (to < raw.size() && raw[to] != '\r' && raw[to] != '&')
                    ++to;
                AppendDecoded(m_buf, raw.sliced(i, to - i));
                i = to - 1;
            }
        }
        const QStringView text(m_buf.data(), qsizetype(m_buf.size()));
        m_reader.Characters(text, text.trimmed().isEmpty());
        return true;
    }

    // "#" and decimal digits, or "#x" and hexadecimal ones, nothing else (QString::toUInt would
    // skip blanks and take a sign, which the readers refuse).
    static bool CharReference(QByteArrayView entity, std::u16string &text)
    {
        if (entity.size() < 2 || entity[0] != '#')
            return false;
        const bool hex = entity[1] == 'x';
        const QByteArrayView digits = entity.sliced(hex ? 2 : 1);
        if (digits.isEmpty())
            return false;
        char32_t code = 0;
        for (const char c : digits) {
            int digit = -1;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (hex && c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            if (digit < 0)
                return false;
            code = qMin<char32_t>(code * (hex ? 16 : 10) + char32_t(digit), 0x110000);
        }
        if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) || (code < 0x10000 && !IsXmlChar(code)))
            return false;
        if (code >= 0x10000) {
            text += QChar::highSurrogate(code);
            text += QChar::lowSurrogate(code);
        } else {
            text += char16_t(code);
        }
        return true;
    }

    static QString NormalizedLines(QByteArrayView bytes)
    {
        QString out = QString::fromUtf8(bytes);
        if (!bytes.contains('\r'))
            return out;
        out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        return out;
    }

    const char *m_d;
    qsizetype m_n;
    const TXmlLimits &m_limits;
    qsizetype m_pos = 0;
    qsizetype m_runStart = 0; // where the text before the next tag of an element began
    bool m_rootSeen = false;
    bool m_doctypeSeen = false;
    std::vector<QByteArrayView> m_open;
    std::u16string m_buf;  // the decoded text handed on last
    std::u16string m_name; // the element name handed on last
    int m_depth = 0;
    qint64 m_nodes = 2; // start and end of the document
    Sink &m_reader;
};

// Walks on past a failure, as the stream routes read on: the kind of the file still counts.
// defaults: the attributes the document type gives, which mkvmerge does not see.
void WalkDocument(const QDomNode &node, TChaptersXmlReader &reader, const TDeclaredDefaults &defaults)
{
    for (QDomNode n = node.firstChild(); !n.isNull(); n = n.nextSibling()) {
        switch (n.nodeType()) {
        case QDomNode::ElementNode: {
            const QDomElement e = n.toElement();
            const QString name = e.tagName();
            const QString format = IsBinaryChapterElement(name) ? e.attribute(QStringLiteral("format")) : QString();
            reader.StartElement(name, XmlBinaryFormOf(format), e.lineNumber(), format);
            const QDomNamedNodeMap attributes = e.attributes();
            for (int i = 0; i < attributes.count(); ++i) {
                const QDomNode attribute = attributes.item(i);
                if (!defaults.Has(name, attribute.nodeName()))
                    reader.Attribute(attribute.nodeName(), attribute.nodeValue());
            }
            WalkDocument(n, reader, defaults);
            reader.EndElement();
            break;
        }
        case QDomNode::TextNode:
        case QDomNode::CDATASectionNode: {
            const QString text = n.nodeValue();
            reader.Characters(text, text.trimmed().isEmpty(), n.nodeType() == QDomNode::CDATASectionNode);
            break;
        }
        case QDomNode::CommentNode: reader.Comment(n.nodeValue()); break;
        case QDomNode::ProcessingInstructionNode: reader.Instruction(); break;
        case QDomNode::EntityReferenceNode: WalkDocument(n, reader, defaults); break;
        default: break;
        }
    }
}

// Streams the document (which the shape check took) into the reader, up to where the reader
// refuses a chapters file: the rest was read for seconds only to change nothing. false with the
// parser's message when it is not well-formed before that.
bool StreamDocument(QXmlStreamReader &xml, TChaptersXmlReader &reader, QString &errorText,
                    const QString &fileName)
{
    // As the document parser reads it: no namespaces (whose look-ups walk every declaration in
    // scope for each prefixed name).
    xml.setNamespaceProcessing(false);
    while (!xml.atEnd() && !reader.Settled()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement: {
            // As written: a prefixed name is another element than the one without it.
            const QStringView name = xml.qualifiedName();
            const QXmlStreamAttributes attributes = xml.attributes();
            const QStringView format =
                IsBinaryChapterElement(name) ? attributes.value(QLatin1StringView("format")) : QStringView();
            reader.StartElement(name, XmlBinaryFormOf(format), xml.lineNumber(), format);
            for (const QXmlStreamAttribute &attribute : attributes)
                if (!attribute.isDefault()) // from the document type, which mkvmerge does not read
                    reader.Attribute(attribute.qualifiedName(), attribute.value());
            break;
        }
        case QXmlStreamReader::EndElement: reader.EndElement(); break;
        case QXmlStreamReader::Characters:
            // Like the document parser: a text of blanks only, however written, is no text.
            if (xml.isCDATA())
                reader.Characters(xml.text(), xml.text().trimmed().isEmpty(), true);
            else if (!xml.isWhitespace() && !xml.text().trimmed().isEmpty())
                reader.Characters(xml.text(), false);
            break;
        case QXmlStreamReader::Comment: reader.Comment(xml.text().toString()); break;
        case QXmlStreamReader::ProcessingInstruction: reader.Instruction(); break;
        default: break;
        }
    }
    if (!xml.hasError())
        return true;
    const QString where = OwnText(QStringLiteral("%1 (line %2, column %3)"))
                              .arg(xml.errorString())
                              .arg(xml.lineNumber())
                              .arg(xml.columnNumber());
    errorText = fileName.isEmpty() ? where : QStringLiteral("\"%1\": %2").arg(fileName, where);
    return false;
}

// Moves what the reader read into the caller's tree.
void TakeOver(TMkChapters &chapters, TChaptersXmlReader &reader, bool append)
{
    chapters.Loading = true;
    if (!append)
        chapters.Clear();
    chapters.FileComment = append ? QString() : reader.FileComment();
    chapters.LoadNotes = reader.Notes();
    chapters.NumberingActive = false;
    TMkChapters &source = reader.Tree();
    chapters.Editions.AppendAll(source.Editions);
    chapters.NumberingActive = true;
    chapters.UpdateNumbering();
    chapters.Loading = false;
}

std::unique_ptr<TChaptersXmlReader> NewReader(const TChapterEditOptions &options)
{
    return std::make_unique<TChaptersXmlReader>(options);
}

} // namespace

QString MuxableTrackUID(const QString &text) { return MuxableUIDText(text); }

int RenewDuplicateChapterUIDs(TEditionEntry &edition, const TChapterEditOptions &options, int atoms)
{
    // Every UID here is a muxable decimal number (the file's or one made), looked up as a number:
    // a set of texts hashes each one and compares characters far apart in memory.
    int renewed = 0;
    QSet<quint64> used;
    used.reserve(atoms);
    std::vector<TChapterAtom *> pending;
    for (qsizetype i = edition.Atoms.Count() - 1; i >= 0; --i)
        pending.push_back(edition.Atoms.At(int(i)));
    while (!pending.empty()) {
        TChapterAtom *atom = pending.back();
        pending.pop_back();
        quint64 number = atom->ChapterUID.toULongLong();
        if (used.contains(number)) {
            do
                atom->ChapterUID = GenerateChapterUID(options);
            while (used.contains(number = atom->ChapterUID.toULongLong()));
            ++renewed;
        }
        used.insert(number);
        for (qsizetype i = atom->Atoms.Count() - 1; i >= 0; --i)
            pending.push_back(atom->Atoms.At(int(i)));
    }
    return renewed;
}

QString RenewedChapterUIDsNote(int count)
{
    if (count == 1)
        return OwnText(QStringLiteral("1 chapter got a new UID: its ChapterUID was used before in the edition."));
    return OwnText(QStringLiteral("%1 chapters got new UIDs: their ChapterUIDs were used before in the edition.")).arg(count);
}

// =============================================================================================

QString SafeXmlCommentText(const QString &text)
{
    QString result = text;
    result.replace(QLatin1String("--"), QLatin1String("__"));
    if (result.endsWith(QLatin1Char('-')))
        result[result.size() - 1] = QLatin1Char('_');
    return result;
}

QString XmlSafeText(const QString &text)
{
    const qsizetype n = text.size();
    const QChar *data = text.constData();
    auto bad = [&](qsizetype i, qsizetype *width) {
        const char16_t c = data[i].unicode();
        *width = 1;
        if (c < 0x20)
            return c != 0x09 && c != 0x0A && c != 0x0D;
        if (c == 0xFFFE || c == 0xFFFF)
            return true;
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 < n && QChar::isLowSurrogate(data[i + 1].unicode())) {
                *width = 2;
                return false;
            }
            return true;
        }
        return QChar::isLowSurrogate(c);
    };
    qsizetype i = 0;
    qsizetype w = 1;
    for (; i < n; i += w)
        if (bad(i, &w))
            break;
    if (i >= n)
        return text;
    QString out = text.left(i);
    for (; i < n; i += w)
        if (!bad(i, &w))
            out += text.mid(i, w);
    return out;
}

bool IsChaptersXml(const QDomDocument &document)
{
    const QDomElement root = document.documentElement();
    return !root.isNull() && root.tagName() == QLatin1String("Chapters") &&
           !root.firstChildElement(QStringLiteral("EditionEntry")).isNull();
}

namespace {

// Only the names of the root and its children matter for the kind of the file.
struct TChaptersRootSink
{
    int depth = 0;
    bool rootIsChapters = false;
    bool rootHasEdition = false;

    void StartElement(QStringView name, TXmlBinaryForm, qint64, QStringView = {})
    {
        if (++depth == 1)
            rootIsChapters = name == QLatin1String("Chapters");
        else if (depth == 2 && name == QLatin1String("EditionEntry"))
            rootHasEdition = true;
    }
    void EndElement() { --depth; }
    void Attribute(QStringView, QStringView) {}
    void Characters(QStringView, bool) {}
    void Comment(const QString &) {}
};

} // namespace

bool IsPlainChaptersXml(const TXmlInput &input, const TXmlLimits &limits)
{
    TChaptersRootSink sink;
    TQuickXmlTokens<TChaptersRootSink> quick(input.Utf8(), sink, limits);
    return quick.Run() && quick.Depth() <= limits.Depth && quick.Nodes() <= limits.Nodes && sink.rootIsChapters
        && sink.rootHasEdition;
}

bool IsPlainChaptersXml(const QByteArray &bytes)
{
    TXmlInput input;
    QString refused;
    return OpenXml(bytes, input, refused) && IsPlainChaptersXml(input);
}

namespace {

// The chapter tree takes somewhat less than twice the bytes of its file (a plain chapter of about
// 490 bytes becomes some 830 bytes of records and texts).
qint64 TreeBytes(qsizetype xmlBytes)
{
    return qint64(xmlBytes) * 2;
}

// What work answers; false with what it throws as the error text (of reading the chapters, or
// of writing them).
template <class Work>
bool Guarded(QString &errorText, bool reading, Work &&work)
{
    try {
        return work();
    } catch (const std::bad_alloc &) {
        errorText = reading ? OwnText(QStringLiteral("Out of memory while reading the chapters"))
                            : OwnText(QStringLiteral("Out of memory while writing the chapters"));
    } catch (const std::exception &e) {
        errorText = QString::fromLocal8Bit(e.what());
    } catch (...) {
        errorText = reading ? OwnText(QStringLiteral("Unknown failure while reading the chapters"))
                            : OwnText(QStringLiteral("Unknown failure while writing the chapters"));
    }
    return false;
}

// Runs load with what it throws as the error text; the tree never stays in its loading state.
template <class Load>
void LoadGuarded(TMkChapters &chapters, QString &errorText, Load &&load)
{
    Guarded(errorText, true, [&] {
        load();
        return true;
    });
    if (chapters.Loading) {
        chapters.NumberingActive = true;
        chapters.UpdateNumbering();
        chapters.Loading = false;
    }
}

// Reads through run (which feeds the reader and answers false with a message when the
// document is not well-formed) and hands the result to the tree.
// whole: a failure leaves the tree as it was, also without append.
template <class Run>
void ReadInto(TMkChapters &chapters, QString &errorText, bool append, bool skipCheck, bool whole,
              const TChapterEditOptions &options, Run &&run)
{
    errorText.clear();
    chapters.LoadNotes.clear();
    LoadGuarded(chapters, errorText, [&] {
        std::unique_ptr<TChaptersXmlReader> reader = NewReader(options);
        if (!run(*reader, errorText))
            return;
        if (!skipCheck && !reader->IsChapters()) {
            errorText = reader->NotChaptersText();
            return;
        }
        // A file added to what the tab holds comes whole or not at all.
        if ((append || whole) && !reader->Failure().isEmpty()) {
            errorText = reader->Failure();
            return;
        }
        TakeOver(chapters, *reader, append);
        errorText = reader->Failure();
    });
}

// The quick tokenizer over the gate's UTF-8; true only when it took the whole input within the
// limits the gate and the shape check keep. Otherwise the reader is left empty for the slow
// route.
bool ReadQuick(QByteArrayView bytes, TChaptersXmlReader &reader, const TXmlLimits &limits)
{
    reader.SetLineOf([bytes](qint64 at) { return XmlLineOf(bytes, at); });
    TQuickXmlTokens<TChaptersXmlReader> tokens(bytes, reader, limits);
    if (tokens.Run() && tokens.Depth() <= limits.Depth && tokens.Nodes() <= limits.Nodes)
        return true;
    reader.Reset();
    reader.SetLineOf({});
    return false;
}

// What a reader built, held as read: numbering and the rest come when the chapters go into
// their tree.
void TakeRead(TChaptersXmlReader &reader, TMkChapters &read, QString &failure)
{
    TMkChapters &source = reader.Tree();
    read.Editions.AppendAll(source.Editions);
    read.FileComment = reader.FileComment();
    read.LoadNotes = reader.Notes();
    failure = reader.Failure();
}

// Reads what the gate let through: with quick, by the quick tokenizer where it takes the whole
// input within the limits of the shape check; otherwise (or then) by the shape check (after the
// gate's markup pass, where that waited) and the stream reader. false with the message when either refuses it.
bool ReadChecked(TXmlInput &input, TChaptersXmlReader &reader, QString &error, const QString &fileName, bool quick,
                 const TXmlLimits &limits = {})
{
    if (quick && ReadQuick(input.Utf8(), reader, limits))
        return true;
    QString refused;
    if (!CheckXmlShape(input, refused, limits)) {
        error = fileName.isEmpty() ? refused : QStringLiteral("\"%1\": %2").arg(fileName, refused);
        return false;
    }
    QXmlStreamReader xml;
    input.Feed(xml);
    return StreamDocument(xml, reader, error, fileName);
}

} // namespace

void LoadChaptersXml(TMkChapters &chapters, QString &errorText, const QString &fileName,
                     bool append, std::unique_ptr<QDomDocument> document, bool skipCheck,
                     const TChapterEditOptions &options)
{
    // An empty document is what the quick kind check leaves when it read no document: the
    // file is read.
    if (document && !document->isNull()) {
        ReadInto(chapters, errorText, append, skipCheck, false, options,
                 [&](TChaptersXmlReader &reader, QString &) {
                     WalkDocument(*document, reader, TDeclaredDefaults(*document));
                     return true;
                 });
        document.reset();
        return;
    }
    ReadInto(chapters, errorText, append, skipCheck, false, options,
             [&](TChaptersXmlReader &reader, QString &error) {
                 QByteArray bytes;
                 if (!ReadFileBytes(fileName, bytes, error, MaxXmlFileBytes))
                     return false;
                 const THeapReserve room(TreeBytes(bytes.size()));
                 // The gate first, as on every route: the same file says the same everywhere. Its
                 // markup pass only where the quick tokenizer, which keeps its limits, gives up.
                 QString refused;
                 TXmlInput input;
                 if (!OpenXmlDeferred(std::move(bytes), input, refused)) {
                     error = QStringLiteral("\"%1\": %2").arg(fileName, refused);
                     return false;
                 }
                 return ReadChecked(input, reader, error, fileName, true);
             });
}

bool LoadChaptersXmlText(TMkChapters &chapters, const QString &text, QString &errorText,
                         bool append, const TChapterEditOptions &options, const TXmlLimits &limits)
{
    // Through the gate and the limits of a file; a text the reader refuses leaves nothing.
    ReadInto(chapters, errorText, append, true, true, options, [&](TChaptersXmlReader &reader, QString &error) {
        TXmlInput input;
        if (!OpenXmlTextDeferred(text, input, error, limits))
            return false;
        const THeapReserve room(TreeBytes(input.Utf8().size()));
        return ReadChecked(input, reader, error, QString(), true, limits);
    });
    return errorText.isEmpty();
}

bool LoadChaptersXmlTextStreamed(TMkChapters &chapters, const QString &text, QString &errorText,
                                 const TChapterEditOptions &options, const TXmlLimits &limits)
{
    ReadInto(chapters, errorText, false, true, true, options, [&](TChaptersXmlReader &reader, QString &error) {
        TXmlInput input;
        return OpenXmlText(text, input, error, limits) && ReadChecked(input, reader, error, QString(), false, limits);
    });
    return errorText.isEmpty();
}

bool ReadPlainChaptersXml(const TXmlInput &input, TMkChapters &read, QString &failure,
                          const TChapterEditOptions &options, const TXmlLimits &limits)
{
    failure.clear();
    try {
        std::unique_ptr<TChaptersXmlReader> reader = NewReader(options);
        const THeapReserve room(TreeBytes(input.Utf8().size()));
        if (!ReadQuick(input.Utf8(), *reader, limits))
            return false;
        if (!reader->IsChapters()) {
            // A Chapters root without an edition is said so, without reading it again.
            if (!reader->RootWithoutEdition())
                return false;
            read.Clear();
            failure = reader->NotChaptersText();
            return true;
        }
        read.Clear();
        TakeRead(*reader, read, failure);
        return true;
    } catch (...) {
        // The document route reads it again and reports what goes wrong.
        read.Clear();
        failure.clear();
        return false;
    }
}

bool ReadPlainChaptersXml(const QByteArray &bytes, TMkChapters &read, QString &failure,
                          const TChapterEditOptions &options, const TXmlLimits &limits)
{
    TXmlInput input;
    QString refused;
    failure.clear();
    return OpenXml(bytes, input, refused, limits) && ReadPlainChaptersXml(input, read, failure, options, limits);
}

bool IsChaptersXmlInput(TXmlInput &input)
{
    QXmlStreamReader xml;
    input.Feed(xml);
    xml.setNamespaceProcessing(false);
    int depth = 0;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            if (++depth > MaxXmlDepth)
                return false;
            if (depth == 1 && xml.qualifiedName() != QLatin1String("Chapters"))
                return false;
            if (depth == 2 && xml.qualifiedName() == QLatin1String("EditionEntry"))
                return true;
            break;
        case QXmlStreamReader::EndElement: --depth; break;
        default: break;
        }
    }
    return false;
}

bool ReadChaptersXmlInput(TXmlInput &input, const QString &fileName, TMkChapters &read, QString &failure,
                          QString &errorText, const TChapterEditOptions &options)
{
    read.Clear();
    failure.clear();
    errorText.clear();
    // A failure leaves nothing read.
    const bool taken = Guarded(errorText, true, [&] {
        QString refused;
        if (!CheckXmlShape(input, refused)) {
            errorText = QStringLiteral("\"%1\": %2").arg(fileName, refused);
            return false;
        }
        std::unique_ptr<TChaptersXmlReader> reader = NewReader(options);
        const THeapReserve room(TreeBytes(input.Size()));
        QXmlStreamReader xml;
        input.Feed(xml);
        if (!StreamDocument(xml, *reader, errorText, fileName))
            return false;
        if (reader->RootWithoutEdition()) {
            failure = reader->NotChaptersText();
            return true;
        }
        if (!reader->IsChapters()) {
            errorText = kInvalid;
            return false;
        }
        TakeRead(*reader, read, failure);
        return true;
    });
    if (!taken) {
        read.Clear();
        failure.clear();
    }
    return taken;
}

void LoadReadChaptersXml(TMkChapters &chapters, QString &errorText, TMkChapters &read,
                         const QString &failure, bool append)
{
    errorText.clear();
    if (append && !failure.isEmpty()) {
        read.Clear();
        errorText = failure;
        return;
    }
    LoadGuarded(chapters, errorText, [&] {
        chapters.Loading = true;
        if (!append)
            chapters.Clear();
        chapters.FileComment = append ? QString() : read.FileComment;
        chapters.LoadNotes = read.LoadNotes;
        chapters.NumberingActive = false;
        chapters.Editions.AppendAll(read.Editions);
        read.FileComment.clear();
        read.LoadNotes.clear();
        chapters.NumberingActive = true;
        chapters.UpdateNumbering();
        chapters.Loading = false;
        errorText = failure;
    });
}

void SaveChaptersXml(TMkChapters &chapters, QString &errorText, const QString &fileName,
                     bool writeComments, const TSaveOver &over)
{
    errorText.clear();
    Guarded(errorText, false, [&] {
        if (chapters.WriteToString) {
            // Sized by the chapters, not the editions: a large text would otherwise grow by
            // copying several times.
            int editions = 0, atoms = 0;
            chapters.CountEditionsAndChapters(editions, atoms, true);
            QString out;
            out.reserve(4096 + qsizetype(editions) * 256 + qsizetype(atoms) * 512);
            TChaptersWriter writer(&out, nullptr, writeComments);
            writer.Write(chapters);
            writer.Finish();
            chapters.XmlText = out;
            return true;
        }
        if (fileName.isEmpty()) {
            errorText = OwnText(QStringLiteral("No file name to write the chapters to"));
            return true;
        }
        // Written in pieces as it is made: a whole copy of a large file, as text and again as
        // UTF-8, cost more in fresh memory than the writing itself.
        TTextFileWriter file(fileName);
        file.CommitOnlyOver(over);
        if (file.Open()) {
            TChaptersWriter writer(nullptr, &file, writeComments);
            writer.Write(chapters);
            if (writer.Finish())
                file.Commit();
        }
        errorText = file.ErrorText();
        return true;
    });
}

bool SaveChaptersXmlText(TMkChapters &chapters, QString &text)
{
    QString errorText;
    chapters.WriteToString = true;
    SaveChaptersXml(chapters, errorText, QString(), true);
    chapters.WriteToString = false;
    if (!errorText.isEmpty()) {
        text = errorText;
        return false;
    }
    text = chapters.XmlText;
    chapters.XmlText.clear();
    return true;
}

void LoadChapterNamesXml(QString &errorText, const QString &fileName, QStringList &names)
{
    if (!names.isEmpty())
        names.clear();
    // Read as every route reads the file: the same names, the same refusals.
    TMkChapters chapters{TMkChapters::TScratch{}};
    LoadChaptersXml(chapters, errorText, fileName, false);
    if (!errorText.isEmpty())
        return;
    // Each chapter's own names before those of its nested ones, without recursion.
    std::vector<const TChapterAtom *> pending;
    for (const TEditionEntry *edition : chapters.Editions) {
        for (qsizetype i = edition->Atoms.Count() - 1; i >= 0; --i)
            pending.push_back(edition->Atoms.At(int(i)));
        while (!pending.empty()) {
            const TChapterAtom *atom = pending.back();
            pending.pop_back();
            for (const TChapterDisplay *display : atom->Displays)
                if (!display->ChapterString.isEmpty())
                    names.append(display->ChapterString);
            for (qsizetype i = atom->Atoms.Count() - 1; i >= 0; --i)
                pending.push_back(atom->Atoms.At(int(i)));
        }
    }
}

// =============================================================================================
// Flat lists

void ImportSimpleChapters(TMkChapters &chapters, const TSimpleChaps &list, bool append,
                          const TChapterNamesTable *chapterNames)
{
    chapters.SetLoading(true, false);
    if (!append)
        chapters.Clear();
    const int e = append ? chapters.Count() : 0;
    chapters.NumberingActive = false;
    TEditionEntry *edition = chapters.AddEdition(e, 0, false, false, false);
    const TChapterFormat format = list.Format;

    bool duration = false;
    bool endTimes = false;
    switch (format) {
    case cfChapterGrabber_chapters:
    case cfVLCBookmark_xspf:
    case cfVLCBookmark_m3u8:
    case cfDGIndexAVC_dgi:
    case cfDGIndexMPG_dgi:
    case cfDGIndexVC1_dgi:
    case cfDGIndexHEVC_dgi:
    case cfBluray_mpls:
    case cfDVD_IFO:
        duration = true;
        break;
    case cfffprobe_xml:
    case cfffprobe_json:
        duration = true;
        endTimes = true;
        break;
    case cfGrassValleyEdiusV2:
    case cfGrassValleyEdiusV3:
        endTimes = true;
        break;
    default:
        break;
    }
    if (duration) {
        edition->SetDuration(list.DurationNs);
        // The text as the source gave it; the nanoseconds stay those of the list, so a text in
        // another form than the nine-digit one cannot zero the duration.
        if (!list.DurationText.isEmpty())
            edition->DurationText = list.DurationText;
    }

    const QString grabberLanguage =
        format == cfChapterGrabber_chapters ? LanguageToBCP47(list.Language) : QString();

    if (format == cfCueSheet_cue) {
        int top = -1;
        int nested = -1;
        for (int i = 0; i < list.Count(); ++i) {
            const TChapterData *c = list.GetChapter(i);
            TChapterAtom *atom = nullptr;
            if (!c->IsSubChapter || top < 0) {
                // A sub-chapter without a chapter above it stands at the top level.
                ++top;
                nested = -1;
                atom = chapters.AddAtom(TXMLIndex{e, top}, 0, c->StartNs, 0, true, false);
            } else {
                ++nested;
                atom = chapters.AddAtom(TXMLIndex{e, top, nested}, 0, c->StartNs, 0, true,
                                        nested == 0);
            }
            if (!atom)
                continue;
            if (!c->Name1.isEmpty())
                atom->AddDisplay(0, c->Name1, QString(), ntNone, false, 0);
            if (!c->Name2.isEmpty())
                atom->AddDisplay(-1, c->Name2, QString(), ntNone, false, 0);
        }
    } else {
        for (int i = 0; i < list.Count(); ++i) {
            const TChapterData *c = list.GetChapter(i);
            TChapterAtom *atom = chapters.AddAtom(TXMLIndex{e, i}, 0, c->StartNs, 0, true, false);
            if (!atom)
                continue;
            if (format == cfBluray_mpls && chapterNames) {
                atom->AddDisplaysByLanguage(*chapterNames, i);
                atom->AddDisplay(-1, c->Name1, QString(), ntNone, false, 0);
            } else if (format == cfMediaInfo_txt) {
                for (const TMediaInfoName &name : SplitMediaInfoNames(c->Name1))
                    atom->AddDisplay(-1, name.Name, name.Language, ntNone, false, 0);
            } else if (!c->Name1.isEmpty()) {
                atom->AddDisplay(0, c->Name1, grabberLanguage, ntNone, false, 0);
            }
            if (format == cfmultiAVCHD_txt) {
                for (const QString *extra : {&c->Name2, &c->Name3, &c->Name4, &c->EndTimeText})
                    if (!extra->isEmpty())
                        atom->AddDisplay(-1, *extra, QString(), ntNone, false, 0);
            } else if (format == cfPremiere_csv) {
                if (!c->Name2.isEmpty())
                    atom->AddDisplay(-1, c->Name2, QString(), ntNone, false, 0);
                atom->SetEnd(c->EndNs);
            }
            if (endTimes)
                atom->SetEnd(c->EndNs);
        }
    }
    chapters.SetLoading(false, true);
}

void ToSimpleChapter(const TChapterAtom &atom, TSimpleChaps &list, bool includeHidden,
                     bool includeDisabled, bool recurse, bool nested)
{
    if (!atom.FlagEnabled && !includeDisabled)
        return;
    if (!atom.FlagHidden || includeHidden) {
        TChapterData *c = list.AddChapter();
        QString *names[4] = {&c->Name1, &c->Name2, &c->Name3, &c->Name4};
        for (int d = 0; d < atom.Displays.Count(); ++d) {
            const QString &text = atom.Displays.At(d)->ChapterString;
            if (d < 4) {
                *names[d] = text;
            } else {
                c->Name4 += QLatin1Char(' ');
                c->Name4 += text;
            }
        }
        c->StartNs = atom.Start;
        c->TimeText = atom.StartText;
        c->EndNs = atom.End;
        c->IsSubChapter = nested;
    }
    if (recurse)
        for (const TChapterAtom *child : atom.Atoms)
            ToSimpleChapter(*child, list, includeHidden, includeDisabled, recurse, true);
}

void ExportToSimpleChaps(const TEditionEntry &edition, TSimpleChaps &list, bool includeHidden,
                         bool includeDisabled, bool recurse)
{
    for (const TChapterAtom *atom : edition.Atoms)
        ToSimpleChapter(*atom, list, includeHidden, includeDisabled, recurse, false);
    list.Format = cfMatroskaChapters_xml;
    list.Ordered = edition.FlagOrdered;
}
