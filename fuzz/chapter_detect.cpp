// Chapter format detection and the readers on arbitrary text: no crash, no undefined behaviour,
// and the bounded checks that replace backtracking expressions answer like the expressions.
#include "base/RegEx.h"
#include "sources/LoadSystem.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdlib>

namespace {

const char *const Extensions[] = {".txt", ".tsv", ".qpf", ".ini", ".dgi", ".cue", ".csv", ".chp", ".chf", ".json"};

// The lines of a text whose line breaks are normalised (each line ends with CR LF).
QStringList Lines(const QString &text)
{
    QStringList lines = text.split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString Joined(const QStringList &lines)
{
    QString out;
    for (const QString &line : lines)
        out += line + QStringLiteral("\r\n");
    return out;
}

// The line without the given characters at its end.
QString CutEnd(QString line, const QString &cut)
{
    while (!line.isEmpty() && cut.contains(line.back()))
        line.chop(1);
    return line;
}

// The texts the detection tries in turn, written here from what it promises rather than with
// the program's own DetectionText, so that a fault there cannot hide on both sides: the text
// as it stands; without blanks at line ends (tabs too, except in ".tsv" tables) and without
// lines of nothing but white space; and for ".tsv" the text without blanks and tabs at line
// ends and without the lines they empty, but with the one tab after a first line that ends in
// "NonDrop".
QStringList TriedTexts(const QString &ext, const QString &text)
{
    const bool tsv = ext == QLatin1String(".tsv");
    QStringList tidy;
    for (const QString &line : Lines(text))
        if (!line.trimmed().isEmpty())
            tidy.append(CutEnd(line, tsv ? QStringLiteral(" ") : QStringLiteral(" \t")));
    QStringList tried = {text, Joined(tidy)};
    if (tsv) {
        QStringList table;
        for (const QString &line : Lines(text)) {
            const QString kept = CutEnd(line, QStringLiteral(" \t"));
            if (kept.isEmpty())
                continue;
            table.append(table.isEmpty() && kept.endsWith(QLatin1String("NonDrop")) ? kept + QLatin1Char('\t') : kept);
        }
        tried.append(Joined(table));
    }
    return tried;
}

// An OGG list as mkvmerge reads it: each line without blanks around it, empty lines left out.
QString OggReading(const QString &text)
{
    QStringList lines;
    for (const QString &line : Lines(text))
        if (!line.trimmed().isEmpty())
            lines.append(line.trimmed());
    return Joined(lines);
}

// The expressions as written, on each text the detection tries; the OGG expressions also on
// each of them as mkvmerge reads an OGG list.
TChapterFormat RawDetect(const QString &ext, QString text)
{
    TLoadSystem::NormalizeLineBreaks(text);
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
        text += QLatin1String("\r\n");
    for (const QString &tried : TriedTexts(ext, text)) {
        for (const auto &row : DetectPatternsFor(ext)) {
            const bool ogg = row.first == cfOGG_txt || row.first == cfHybridOGG_chp;
            if (TRegEx::matches(row.second, tried) || (ogg && TRegEx::matches(row.second, OggReading(tried))))
                return row.first;
        }
    }
    return cfUnknown;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv); // resources and text tables
    if (size < 1)
        return 0;
    const QString ext = QString::fromLatin1(Extensions[data[0] % std::size(Extensions)]);
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    TLoadSystem ls;
    ls.AVCKeyFrameOption = mvoALL;
    TSimpleChaps list;
    list.Text = text;
    list.Extension = ext;
    if (ext == QLatin1String(".json")) {
        nlohmann::ordered_json json;
        if (ls.CheckFFprobeJson(list, json) == leOK)
            (void)ls.ReadFFprobeJson(list, json);
        TSimpleChaps marks;
        (void)ls.ReadVlcBookmarkText(text, marks);
        return 0;
    }
    const TLoadError answer = ls.DetectChapterFormat(list);
    // The expressions as written are only safe on short texts.
    if (ext != QLatin1String(".dgi") && text.size() < 2048) {
        const TChapterFormat raw = RawDetect(ext, text);
        const TChapterFormat ours = answer == leOK ? list.Format : cfUnknown;
        if (ours != raw) {
            // The backtracking expressions give up inside the engine on some texts (the cue
            // sheet expression already at a few hundred characters) and then report no match,
            // letting a later expression win. Only there may the answers differ: ours must be one
            // of the checked formats, and the expression's answer must come after it.
            const auto rows = DetectPatternsFor(ext);
            int oursAt = -1, rawAt = int(rows.size());
            for (int i = 0; i < rows.size(); ++i) {
                if (rows[i].first == ours)
                    oursAt = i;
                if (rows[i].first == raw)
                    rawAt = i;
            }
            const bool checked = ours == cfCueSheet_cue || ours == cfSVCD_txt || ours == cfmultiAVCHD_txt
                || ours == cfPremiere_csv || ours == cfGrassValleyEdiusV2 || ours == cfGrassValleyEdiusV3
                || ours == cfHybridChapterQueue_chp;
            if (!checked || oursAt < 0 || rawAt <= oursAt)
                abort();
        }
    }
    if (answer != leOK)
        return 0;
    (void)ls.ReadDetectedText(list);
    if (TLoadSystem::IsFrameFormat(list.Format)) {
        list.Fps = 25;
        (void)ls.LoadFrameFormat(list);
    }
    return 0;
}
