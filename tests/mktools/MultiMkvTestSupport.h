#pragma once
// Small Matroska files with chosen chapters and tags for the multi-MKV tests, and what the tests
// read back from written files.
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace mmkv {

constexpr qint64 Sec = 1000000000LL;
// Nine-digit time text of s seconds.
QString T(double s);
qint64 Ns(double s);

struct TChap
{
    TChap(double start, double end = -1, const QString &name = QString(), bool hidden = false)
        : Start(start), End(end), Name(name), Hidden(hidden)
    {
    }
    double Start = 0;
    double End = -1; // below 0: no end
    QString Name;
    bool Hidden = false;
};
struct TEd
{
    quint64 UID = 0;
    bool Ordered = false;
    bool Hidden = false;
    QList<TChap> Chapters;
};
QString ChaptersXml(const QList<TEd> &editions);
// Tags XML with one TITLE per edition UID.
QString EditionTitlesXml(const QList<QPair<quint64, QString>> &titles);

// A copy of the 1 s tool test video (in a folder of its own) with these chapters and tags put in
// by mkvpropedit; empty when the tools are missing.
QString MkvWithChapters(const QString &chaptersXml, const QString &tagsXml = QString(),
                        const QString &name = QStringLiteral("movie.mkv"));
// A fresh copy of file in dir (created when missing) under name.
QString CopyInto(const QString &file, const QString &dir, const QString &name);

// mkvextract's chapters and tags XML of a file (empty texts when there are none).
QString ExtractedChapters(const QString &file);
QString ExtractedTags(const QString &file);

// What mkvmerge -J and the reader say about a written file.
struct TFileInfo
{
    bool Ok = false;
    qint64 Duration = 0;
    int Editions = 0;
    QList<qint64> ChapterStarts; // first edition, top level
    QStringList ChapterNames;
};
TFileInfo Inspect(const QString &file);

} // namespace mmkv
