// Build step: turns the language data files (data/langtags/*.json: "columns" and "rows" of
// texts and flags) into C++ tables in their final form, so that the program reads no JSON for
// them. Every text goes into one UTF-16 pool; a cell is its place in the pool, or a flag.
// The look-up indexes are sorted here too: for each key the first row, in table order, that
// holds it in one of the indexed columns.
//
// Usage: make_language_tables OUT.cpp FILE.json...
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct TIndexSpec
{
    const char *file;
    std::vector<std::string> columns;
    bool lowerCase;
};

// The look-ups of src/langtags/LanguageTagTables.cpp.
const TIndexSpec kIndexes[] = {
    {"languages.json", {"Code3", "Subtag", "CodeT"}, false},
    {"extlangs.json", {"Subtag"}, false},
    {"scripts.json", {"Code"}, false},
    {"regions.json", {"Alpha2", "Number", "Alpha3"}, false},
    {"variants.json", {"Subtag"}, false},
    {"grandfathered.json", {"Tag"}, true},
    {"legacy_languages.json", {"Code"}, false},
    {"legacy_countries.json", {"Code"}, false},
    {"legacy_countries_written.json", {"Region"}, false},
};

std::u16string Utf16(const std::string &utf8)
{
    std::u16string out;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        char32_t cp = 0;
        int more = 0;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            more = 1;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            more = 2;
        } else {
            cp = c & 0x07;
            more = 3;
        }
        ++i;
        for (int k = 0; k < more && i < utf8.size(); ++k, ++i)
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i]) & 0x3F);
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += char16_t(0xD800 + (cp >> 10));
            out += char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            out += char16_t(cp);
        }
    }
    return out;
}

// The pool: every distinct text once.
class TPool
{
public:
    uint32_t Add(const std::u16string &text)
    {
        const auto found = m_at.find(text);
        if (found != m_at.end())
            return found->second;
        const uint32_t at = uint32_t(m_text.size());
        m_text += text;
        m_at.emplace(text, at);
        return at;
    }
    const std::u16string &Text() const { return m_text; }

private:
    std::u16string m_text;
    std::map<std::u16string, uint32_t> m_at;
};

std::string Literal(const std::u16string &text)
{
    std::string out;
    char buf[16];
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'\\' || c == u'"') {
            out += '\\';
            out += char(c);
        } else if (c >= 0x20 && c < 0x7F && c != u'?') { // no trigraphs
            out += char(c);
        } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size()) {
            const char32_t cp = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
            std::snprintf(buf, sizeof buf, "\\U%08X", unsigned(cp));
            out += buf;
            ++i;
        } else {
            std::snprintf(buf, sizeof buf, "\\u%04X", unsigned(c));
            out += buf;
        }
    }
    return out;
}

std::string BaseName(const std::string &path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

struct TCellOut
{
    uint32_t offset = 0;
    uint32_t size = 0;
    bool flag = false;
};

struct TIndexOut
{
    std::u16string key;
    uint32_t offset;
    int row;
};

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::cerr << "usage: make_language_tables OUT.cpp FILE.json...\n";
        return 2;
    }
    std::vector<std::string> files(argv + 2, argv + argc);
    std::sort(files.begin(), files.end(), [](const std::string &a, const std::string &b) {
        return BaseName(a) < BaseName(b);
    });
    TPool pool;
    std::ostringstream tables;
    std::ostringstream list;
    int n = 0;
    for (const std::string &path : files) {
        std::ifstream in(path, std::ios::binary);
        const nlohmann::ordered_json doc = nlohmann::ordered_json::parse(in, nullptr, false);
        if (doc.is_discarded() || !doc.is_object() || !doc.contains("columns") || !doc.contains("rows")) {
            std::cerr << path << ": not a data file with columns and rows\n";
            return 1;
        }
        const std::string name = BaseName(path);
        std::vector<std::string> columns;
        for (const auto &c : doc["columns"])
            columns.push_back(c.get<std::string>());
        std::vector<std::vector<TCellOut>> rows;
        for (const auto &r : doc["rows"]) {
            std::vector<TCellOut> row;
            for (const auto &cell : r) {
                TCellOut out;
                if (cell.is_boolean()) {
                    out.flag = cell.get<bool>();
                } else if (cell.is_string()) {
                    const std::u16string text = Utf16(cell.get<std::string>());
                    if (text.size() > 0xFFFF) {
                        std::cerr << path << ": a text longer than a cell holds\n";
                        return 1;
                    }
                    out.offset = pool.Add(text);
                    out.size = uint32_t(text.size());
                } else if (!cell.is_null()) {
                    std::cerr << path << ": a cell that is neither text nor flag\n";
                    return 1;
                }
                row.push_back(out);
            }
            row.resize(columns.size());
            rows.push_back(std::move(row));
        }

        std::vector<TIndexOut> index;
        for (const TIndexSpec &spec : kIndexes) {
            if (name != spec.file)
                continue;
            std::vector<int> at;
            for (const std::string &c : spec.columns) {
                const auto it = std::find(columns.begin(), columns.end(), c);
                if (it == columns.end()) {
                    std::cerr << path << ": no column " << c << "\n";
                    return 1;
                }
                at.push_back(int(it - columns.begin()));
            }
            std::map<std::u16string, int> first;
            for (int r = 0; r < int(rows.size()); ++r) {
                for (int c : at) {
                    const TCellOut &cell = rows[size_t(r)][size_t(c)];
                    std::u16string key = pool.Text().substr(cell.offset, cell.size);
                    if (spec.lowerCase)
                        for (char16_t &ch : key)
                            if (ch >= u'A' && ch <= u'Z')
                                ch = char16_t(ch - u'A' + u'a');
                    if (!key.empty())
                        first.emplace(key, r);
                }
            }
            for (const auto &[key, row] : first)
                index.push_back({key, pool.Add(key), row});
            if (rows.size() > 0x7FFFFFFF) {
                std::cerr << path << ": too many rows\n";
                return 1;
            }
            // std::map orders by UTF-16 code unit, as the program's binary search does.
        }

        tables << "const char *const kColumns" << n << "[] = {";
        for (const std::string &c : columns)
            tables << "\"" << c << "\", ";
        tables << "};\nconst TCell kCells" << n << "[] = {\n";
        for (const auto &row : rows) {
            tables << "   ";
            for (const TCellOut &c : row)
                tables << " {" << c.offset << ", " << c.size << ", " << (c.flag ? "true" : "false") << "},";
            tables << "\n";
        }
        tables << "};\n";
        if (!index.empty()) {
            tables << "const TIndexEntry kIndex" << n << "[] = {\n";
            for (const TIndexOut &e : index)
                tables << "    {" << e.offset << ", " << e.key.size() << ", " << e.row << "},\n";
            tables << "};\n";
        }
        list << "    {\"" << name << "\", " << columns.size() << ", kColumns" << n << ", " << rows.size() << ", "
             << (rows.empty() ? "nullptr" : "kCells" + std::to_string(n)) << ", " << index.size() << ", "
             << (index.empty() ? "nullptr" : "kIndex" + std::to_string(n)) << "},\n";
        ++n;
    }

    std::ostringstream out;
    out << "// Written by tools/make_language_tables.cpp from data/langtags: do not edit.\n"
           "#include \"langtags/LanguageTablesData.h\"\n\n"
           "namespace langtag_data {\n\n"
           "const char16_t Pool[] =\n"
           "    u\"\"\n";
    const std::u16string &text = pool.Text();
    for (size_t i = 0; i < text.size(); i += 96) {
        size_t end = std::min(text.size(), i + 96);
        if (end < text.size() && text[end - 1] >= 0xD800 && text[end - 1] <= 0xDBFF)
            ++end; // keep a surrogate pair in one piece
        out << "    u\"" << Literal(text.substr(i, end - i)) << "\"\n";
        i = end - 96;
    }
    out << "    ;\n\nnamespace {\n" << tables.str() << "} // namespace\n\n"
        << "const TTable Tables[] = {\n" << list.str() << "};\n"
        << "const int TableCount = " << n << ";\n\n} // namespace langtag_data\n";

    // Written only when changed, so that nothing is rebuilt for an unchanged output.
    const std::string target = argv[1];
    {
        std::ifstream old(target, std::ios::binary);
        std::ostringstream have;
        have << old.rdbuf();
        if (old && have.str() == out.str())
            return 0;
    }
    std::ofstream file(target, std::ios::binary | std::ios::trunc);
    file << out.str();
    file.close();
    if (!file) {
        std::cerr << target << ": cannot be written\n";
        return 1;
    }
    return 0;
}
