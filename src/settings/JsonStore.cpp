#include "JsonStore.h"

#include "base/TextFiles.h"

#include <QFileInfo>

namespace {

std::string scalarText(const StoreJson &value)
{
    // Invalid UTF-8 in a string must not end the program when a store is written.
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void formatValue(std::string &out, const StoreJson &value, int level)
{
    const bool object = value.is_object();
    if (!object && !value.is_array()) {
        out += scalarText(value);
        return;
    }
    if (value.empty()) {
        out += object ? "{}" : "[]";
        return;
    }
    const std::string inner(std::size_t(level + 1) * 2, ' ');
    out += object ? "{\n" : "[\n";
    bool first = true;
    for (auto it = value.begin(); it != value.end(); ++it) {
        if (!first)
            out += ",\n";
        first = false;
        out += inner;
        if (object) {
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

bool ParseStoreJson(const QString &text, StoreJson &document, QString &errorText)
{
    errorText.clear();
    try {
        document = StoreJson::parse(text.toStdString());
        return true;
    } catch (const std::exception &e) {
        errorText = QString::fromUtf8(e.what());
        return false;
    }
}

bool ReadStoreFile(const QString &fileName, StoreJson &document, QString &errorText)
{
    if (!QFileInfo(fileName).isFile()) {
        errorText = QStringLiteral("\"%1\" was not found.").arg(fileName);
        return false;
    }
    QString text;
    if (!LoadTextFile(text, fileName, errorText))
        return false;
    if (!ParseStoreJson(text, document, errorText)) {
        errorText = QStringLiteral("\"%1\": %2").arg(fileName, errorText);
        return false;
    }
    return true;
}

bool WriteStoreFile(const QString &fileName, const StoreJson &document, QString &errorText)
{
    errorText.clear();
    return SaveTextFileBytes(fileName, FormatStoreJson(document), errorText);
}
