#pragma once
// XML from outside is checked by streaming passes before a document is built from it: the
// document parser slows with the square of the nesting depth, the platform's readers with the
// square of an element's attributes, and the recursive walks over a document (and the
// document's own clean-up) would overflow the stack.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QIODevice>
#include <QStringView>

class QDomDocument;
class QDomNode;
class QXmlStreamReader;

// Deepest element nesting taken from outside: four elements per level of the deepest chapter
// tree the chapters reader takes.
inline constexpr int MaxXmlDepth = 1024;
// Deepest nesting of chapters (and of simple tags) the readers take.
inline constexpr int MaxChapterNesting = MaxXmlDepth / 4;
// Largest XML file read (chapters, tags, playlists, extracted chapters and tags): a chapters file
// of the most chapters a file may give (model/ChapterLimits.h), several displays each, fits.
inline constexpr qint64 MaxXmlFileBytes = 256LL * 1024 * 1024;
// Most elements, texts and other nodes a document is built of: a document takes some 300 bytes
// a node (2.5 GB at this limit), and its parse time grows with nodes times depth. A real file of
// MaxXmlFileBytes holds fewer (some 28 bytes a node). An attribute is a node of its element, and
// so is each default an attribute list gives it.
inline constexpr qint64 MaxXmlNodes = 8'000'000;
// Most attributes all the defaults of attribute lists together give the elements of a file. The
// readers build each as an attribute of its element, and a default costs no byte of the file
// where it is given: 256 defaults on each of 19,000 elements of a 5 MB file took the document
// route ten seconds and 2.5 GB (mkvmerge, which leaves the document type alone, half a
// second). At this limit they cost it a fifth of a second; real files declare none.
inline constexpr qint64 MaxXmlDefaults = 100'000;
// Longest text the readers take as one: the characters of the file between two tags of elements
// (texts, blanks, sections, comments and instructions with their delimiters, references as
// written and what references to declared entities add), or of one attribute value, default or
// entity value. Characters as the file writes them: a pair of surrogates or the bytes of one
// UTF-8 character count one. A chapter name is a line, a tag value at most a long text or a
// picture written as hex; 16 Mi characters hold a picture of 8 MiB. The readers and the trees
// copy a text several times: one of 100 MB took the window a minute and 806 MB.
inline constexpr qint64 MaxXmlTextLength = 16 * 1024 * 1024;
// Most attributes one element may carry, those a document type gives it by default included;
// and most attributes all the document types of a file may declare. Real files carry a few
// (ffprobe's stream elements some forty) and declare none; the platform's readers check each
// attribute against every earlier one of its element, and every element against every declared
// attribute, so one element of 200,000 attributes took a minute.
inline constexpr int MaxXmlAttributes = 256;
// Least number of characters that entity references and the defaults of attribute lists may add
// to the text the readers read of a file; a larger file may add as many as it holds itself. The
// readers bound one reference (Qt: 4,096 characters, nested ones included), not their number: a
// file of 34 KB that refers 10,000 times to an entity of 4,000 characters gave them 40 million,
// and one of 100 KB whose attribute list gives 2,000 elements a default of 100,000 characters
// made the document parser copy 200 million. A character so added costs the readers about what
// one of the file costs, so a file costs at most what one of twice its size (or of 1 MiB) does.
// Real files of chapters and tags declare no entities and no defaults.
inline constexpr qint64 MinXmlExpansion = 1024 * 1024;

// The limits of the checks below, and of the quick chapters reader behind them, which counts as
// they count. Smaller ones serve the fuzz targets: a way around a limit of two attributes fits
// in a few bytes, one around 256 takes kilobytes.
struct TXmlLimits
{
    int Attributes = MaxXmlAttributes;
    int Depth = MaxXmlDepth;
    qint64 Nodes = MaxXmlNodes;
    // What entity references and attribute defaults may add: so many characters for each of the
    // text, at least Expansion.
    int ExpansionPerCharacter = 1;
    qint64 Expansion = MinXmlExpansion;
    qint64 Defaults = MaxXmlDefaults;
    qint64 TextLength = MaxXmlTextLength;
};

// Most characters entity references and attribute defaults may add to a text of `size`
// characters (or bytes): its size, at least MinXmlExpansion (with the default limits).
qint64 XmlExpansionBound(qint64 size, const TXmlLimits &limits = {});

class TXmlInput;

// The XML declaration at the start of a text in an encoding that writes ASCII as ASCII, read by
// XML 1.0's grammar: "<?xml", blanks, the version, then the encoding, then standalone, each at
// most once and in that order, "=" with blanks or none around it, values in single or double
// quotes. The platform's readers are laxer (they take every encoding named and decode by the
// last), so whatever reads a declaration by itself reads it by this.
struct TXmlDeclaration
{
    enum TKind { Absent, Read, Refused };
    TKind Kind = Absent;
    qsizetype End = 0;    // past its "?>" when read
    qsizetype Fault = -1; // where the grammar refused it
    QByteArray Version;
    QByteArray Encoding;  // as written; empty when none is named
    // The encoding pseudo-attribute, from its name to its closing quote (-1 when none).
    qsizetype EncodingFrom = -1;
    qsizetype EncodingTo = -1;
};
TXmlDeclaration ReadXmlDeclaration(QByteArrayView text);

// Settles the encoding of bytes from outside (see TXmlInput), then CheckXmlAttributes on what
// the readers will read. false with the message when the XML declaration is not written as XML
// writes it, when the file is in an encoding the program does not read, when a byte is no
// character of the file's encoding (iconv's verdict and the decoder's, a sequence cut off at the
// end included) or a character is none XML allows (U+0000 and the other controls but tab, line
// feed and carriage return, half a surrogate pair, U+FFFE, U+FFFF), each with its line, or when
// the checks refuse it. Every route of XML from outside opens it so.
bool OpenXml(QByteArray bytes, TXmlInput &input, QString &errorText, const TXmlLimits &limits = {});
// The same for a text (chapters kept in the database): its declaration is read as a file's, and
// the encoding it names no longer matters, the text being characters.
bool OpenXmlText(const QString &text, TXmlInput &input, QString &errorText, const TXmlLimits &limits = {});
// The same with the markup pass (CheckXmlAttributes) left for later, for a reader that keeps the
// same limits itself and takes the input only whole within them (the quick chapters reader):
// what it takes, the pass lets through, and reading it again cost a quarter of the file's route.
// Anything else reads such an input only after TXmlInput::CheckMarkup (CheckXmlShape and
// ParseXmlDocument run it).
bool OpenXmlDeferred(QByteArray bytes, TXmlInput &input, QString &errorText, const TXmlLimits &limits = {});
bool OpenXmlTextDeferred(const QString &text, TXmlInput &input, QString &errorText, const TXmlLimits &limits = {});

// XML from outside as the platform's readers get it: UTF-8 bytes whose XML declaration this
// program read by XML's grammar and which names UTF-8 or no encoding, and which hold only
// characters XML allows. Left alone, the readers decode the bytes by the encoding the document
// declares (the last one of several) or by the look of its first bytes ("<" and a zero byte is
// UTF-16), and a check that reads the bytes sees other characters than they do (in EBCDIC a "<"
// is no "<" byte). So the encoding is settled here, once: a byte-order mark decides, else the
// declaration, else UTF-8. UTF-8 goes on as it stands; anything else is decoded here and written
// as UTF-8 a block at a time, the encoding of its declaration blanked out (lines and columns stay
// as they were). The readers are told so: they get the bytes behind UTF-8's byte-order mark,
// which decides before anything else they look at. Made only by OpenXml, after
// CheckXmlAttributes, and by OpenXmlDeferred.
class TXmlInput
{
public:
    TXmlInput() = default;
    TXmlInput(const TXmlInput &) = delete;
    TXmlInput &operator=(const TXmlInput &) = delete;

    // Whether the bytes were decoded here (not UTF-8 as read).
    bool Transcoded() const { return m_transcoded; }
    // Size of the input in bytes (as read from the file).
    qsizetype Size() const { return m_size; }
    // What the readers get.
    QByteArrayView Utf8() const { return m_bytes; }
    // The markup pass that OpenXmlDeferred left, with the limits the input was opened with:
    // false with its message when it refuses the input. Runs once; true when it ran before.
    bool CheckMarkup(QString &errorText);
    // Hands the input to a stream reader through a device, which the reader decodes a block at a
    // time (given the bytes whole it decodes them all at once, twice their size), behind UTF-8's
    // byte-order mark. One reader at a time.
    void Feed(QXmlStreamReader &reader) const;
    // QDomDocument::setContent on the input, fed so.
    bool SetContent(QDomDocument &document, QString *message, int *line, int *column) const;

private:
    friend bool OpenXml(QByteArray bytes, TXmlInput &input, QString &errorText, const TXmlLimits &limits);
    friend bool OpenXmlText(const QString &text, TXmlInput &input, QString &errorText, const TXmlLimits &limits);
    friend bool OpenXmlDeferred(QByteArray bytes, TXmlInput &input, QString &errorText, const TXmlLimits &limits);
    friend bool OpenXmlTextDeferred(const QString &text, TXmlInput &input, QString &errorText, const TXmlLimits &limits);
    // bytes: the file's, or a text's as UTF-8 (decoded, its declaration's encoding says nothing).
    // deferred: the markup pass waits for CheckMarkup.
    bool Open(QByteArray bytes, bool decoded, QString &errorText, const TXmlLimits &limits, bool deferred);

    // The bytes behind UTF-8's byte-order mark (unless they begin with one), read from where
    // the reader is.
    class TDevice : public QIODevice
    {
    public:
        void Start(QByteArrayView bytes);
        bool isSequential() const override { return false; }
        qint64 size() const override { return m_mark.size() + m_bytes.size(); }

    protected:
        qint64 readData(char *data, qint64 most) override;
        qint64 writeData(const char *, qint64) override { return -1; }

    private:
        QByteArrayView m_mark;
        QByteArrayView m_bytes;
    };

    QByteArray m_bytes;
    mutable TDevice m_device;
    qsizetype m_size = 0;
    bool m_transcoded = false;
    bool m_markupPending = false;
    TXmlLimits m_limits;
};

// One linear pass over the markup as the readers read it, nothing built: false with a message
// (naming the line) when an element carries more than MaxXmlAttributes attributes (with those
// the document types give it), when the document types declare more than MaxXmlAttributes
// attributes, or an entity that holds markup, or a parameter entity (the readers put either
// into the stream as markup; no file of chapters or tags declares them), or when entity
// references and attribute defaults add more characters than XmlExpansionBound to what the
// readers read; when the defaults given to elements are more than MaxXmlDefaults, the nodes
// more than MaxXmlNodes (counted as the shape check counts them, some texts less; a default
// that an element also carries as written counts twice, as it does towards the attributes), or
// one text longer than MaxXmlTextLength (counted as that says). Input that is not well-formed
// passes: the reader stops at the fault, before the two could read the rest apart.
bool CheckXmlAttributes(QStringView xml, QString &errorText, const TXmlLimits &limits = {});
// Whether UTF-8 bytes hold more characters than `limit` (the bytes of one character count one):
// a text's length as CheckXmlAttributes counts it, for the readers behind it.
bool LongerThanXmlText(QByteArrayView utf8, qint64 limit);
// The line of a byte offset in xml (UTF-8 or another encoding that writes line ends as ASCII
// does), counted as the XML readers count: CR LF, CR and LF each end a line.
qint64 XmlLineOf(QByteArrayView xml, qsizetype offset);

// Streams through the input; false with a message when it nests deeper than MaxXmlDepth or
// holds more than MaxXmlNodes nodes (attributes count: the document makes a node of each). Not
// well-formed input passes: the document parser reports it.
bool CheckXmlShape(TXmlInput &input, QString &errorText, const TXmlLimits &limits = {});
// OpenXmlText, then the same for a text.
bool CheckXmlShape(const QString &xml, QString &errorText, const TXmlLimits &limits = {});

// OpenXml (OpenXmlText for a text) and CheckXmlShape, then the document. false with the message ("message
// (line L, column C)" when not well-formed) in errorText.
bool ParseXmlDocument(QByteArray xml, QDomDocument &document, QString &errorText);
bool ParseXmlDocument(TXmlInput &input, QDomDocument &document, QString &errorText);
bool ParseXmlDocument(const QString &xml, QDomDocument &document, QString &errorText);

// Deepest element nesting below node (node's own children at 1), found without recursion;
// stops counting at limit + 1.
int XmlElementDepth(const QDomNode &node, int limit = MaxXmlDepth);
