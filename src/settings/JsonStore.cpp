/*
 * Turns JSON documents into one fixed text form and back, and carries that form to and from store
 * files. Writing is a recursive walk that lays out objects and arrays itself and leaves single
 * values to nlohmann's dump. Reading decodes the bytes to a QString, checks the nesting, then
 * parses; parser exceptions end here as messages. StoreJsonForm bundles the same two directions
 * for the merging save, so reading and saving agree on the form. The QString overloads call the
 * TLangText ones and turn the message into text at once.
 */
#include "JsonStore.h"

#include "base/TextFiles.h"

#include <algorithm>

namespace {

// An indent of -1 makes dump write on one line. Member names pass through here as well, so they
// get the same quotes and escapes as string values.
std::string scalarText(const StoreJson &value)
{
    // Invalid UTF-8 in a string must not end the program when a store is written.
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// Writes the value where out ends, with no indent before it and no line end after it; those belong
// to the caller. So {"a":[1]} gives "{", then "a" : [ at two blanks, 1 at four, "]" at two and "}"
// at none.
void formatValue(std::string &out, const StoreJson &value, int level)
{
    const bool object = value.is_object();
    if (!object && !value.is_array()) {
        out += scalarText(value);
        return;
    }
    // Without this an empty container would come out as two brackets with a blank line between
    // them.
    if (value.empty()) {
        out += object ? "{}" : "[]";
        return;
    }
    const std::string inner(std::size_t(level + 1) * 2, ' ');
    out += object ? "{\n" : "[\n";
    bool first = true;
    for (auto it = value.begin(); it != value.end(); ++it) {
        // The comma goes in front of every member but the first, so the last one has none after
        // it.
        if (!first)
            out += ",\n";
        first = false;
        out += inner;
        if (object) {
            // Only for objects: key() throws on an array's iterator.
            out += scalarText(StoreJson(it.key()));
            out += " : ";
        }
        formatValue(out, it.value(), level + 1);
    }
    out += '\n';
    out += std::string(std::size_t(level) * 2, ' ');
    out += object ? '}' : ']';
}

} // namespace

QByteArray FormatStoreJson(const StoreJson &document)
{
    std::string out;
    formatValue(out, document, 0);
    out += '\n';
    return QByteArray::fromStdString(out);
}

namespace {
// Where a parse failed: the 1-based line and the column in characters of the byte the parser
// stopped at (past the end when the text broke off).
void parsePosition(const std::string &bytes, std::size_t failedByte, int &line, int &column)
{
    const std::size_t before = std::min(failedByte > 0 ? failedByte - 1 : 0, bytes.size());
    // The search starts one byte before the failing one, so a line feed that is itself the error
    // still counts to the line it ends. With before at 0 the subtraction would wrap around.
    const std::size_t lineStart = before == 0 ? 0 : bytes.rfind('\n', before - 1) + 1; // npos + 1 is 0
    line = 1 + int(std::count(bytes.begin(), bytes.begin() + qsizetype(lineStart), '\n'));
    column = 1 + int(QString::fromUtf8(bytes.data() + lineStart, qsizetype(before - lineStart)).size());
}
} // namespace

bool ParseStoreJson(const QString &text, StoreJson &document, TLangText &error)
{
    error = TLangText();
    const std::string bytes = text.toStdString();
    // Checked ahead of parse, as formatValue later recurses once per level of what is built here.
    if (!StoreJsonNestingWithin(bytes)) {
        error = StoreJsonTooDeepText();
        return false;
    }
    try {
        // When parse throws, the assignment does not happen and document keeps what it held.
        document = StoreJson::parse(bytes);
        return true;
    } catch (const StoreJson::parse_error &e) {
        int line = 0, column = 0;
        parsePosition(bytes, e.byte, line, column);
        // A position past the last byte means the parser wanted more text: "{" alone has one byte
        // and fails at byte 2.
        error = e.byte > bytes.size() ? TLangText::Own(QStringLiteral("The text breaks off at line %1, column %2."))
                                      : TLangText::Own(QStringLiteral("The text is broken at line %1, column %2."));
        error.Arg(line).Arg(column);
    } catch (const std::exception &) {
        // Reached by errors other than parse_error, such as a number too large for a double; they
        // have no byte position to show.
        error = TLangText::Own(QStringLiteral("The text cannot be read as JSON."));
    }
    return false;
}

bool ParseStoreJson(const QString &text, StoreJson &document, QString &errorText)
{
    TLangText error;
    const bool ok = ParseStoreJson(text, document, error);
    errorText = error.Text();
    return ok;
}

const TJsonStoreForm &StoreJsonForm()
{
    static const TJsonStoreForm form{
        [](const QByteArray &bytes, StoreJson &document, QString &errorText) {
            return ParseStoreJson(DecodeTextBytes(bytes), document, errorText);
        },
        [](const StoreJson &document) { return FormatStoreJson(document); }};
    return form;
}

bool ReadStoreFile(const QString &fileName, StoreJson &document, TLangText &error, bool *notJson)
{
    error = TLangText();
    if (notJson)
        *notJson = false;
    TStoreFileBytes file;
    if (!ReadStoreFileBytes(fileName, file, error))
        return false;
    // A missing file counts as a successful read of the bytes, so it has to be told apart here.
    // notJson stays false for it.
    if (!file.Exists) {
        error = TLangText::Own(QStringLiteral("\"%1\" was not found.")).Arg(fileName);
        return false;
    }
    TLangText parseError;
    if (!ParseStoreJson(DecodeTextBytes(file.Bytes), document, parseError)) {
        if (notJson)
            *notJson = true;
        error = TLangText::Own(QStringLiteral("\"%1\" cannot be read: %2")).Arg(fileName).Arg(parseError);
        return false;
    }
    return true;
}

bool ReadStoreFile(const QString &fileName, StoreJson &document, QString &errorText)
{
    TLangText error;
    const bool ok = ReadStoreFile(fileName, document, error);
    errorText = error.Text();
    return ok;
}

bool SaveStoreChanges(const QString &fileName, const StoreJson &base, const StoreJson &mine, StoreJson &merged,
                      QString &errorText, bool *unreadable)
{
    errorText.clear();
    bool notJson = false;
    const bool saved = SaveJsonStoreChanges(fileName, StoreJsonForm(), base, mine, merged, errorText, &notJson);
    // The caller may pass no pointer, but the message below needs the answer either way, hence the
    // local flag.
    if (unreadable)
        *unreadable = notJson;
    // The reason alone would not say which file it is about.
    if (notJson)
        errorText = TLangText::Own(QStringLiteral("\"%1\" cannot be read: %2")).Arg(fileName).Arg(errorText).Text();
    return saved;
}
