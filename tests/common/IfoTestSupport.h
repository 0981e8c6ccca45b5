#pragma once
// Builders of DVD title sets for the IFO tests: hand-made IFO bytes for the cases no authoring
// tool makes, and real VIDEO_TS folders made with ffmpeg and dvdauthor (cached in the build tree).
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

namespace ifotest {

struct Cell {
    quint8 Category = 0; // bits 7-6: block mode
    int Seconds = 0;
    int Frames = 0;
    quint16 VobId = 1;
    quint8 CellId = 1;
};

struct Chain {
    QVector<quint8> ProgramMap;
    QVector<Cell> Cells;
    int Seconds = 0;         // playback time
    quint8 FrameByte = 0x40; // 25 fps code, frame 0
    quint8 AudioControl[8] = {};
    quint32 SubPicControl[32] = {};
};

struct MenuUnit {
    char Lang[2] = {'e', 'n'};
    QVector<Chain> Chains;
};

struct Ifo {
    QVector<Chain> Chains;
    QVector<MenuUnit> Menus;          // none: the menu sector stays 0
    QVector<QByteArray> TitleAudio;   // 8-byte records
    QVector<QByteArray> TitleSubPic;  // 6-byte records
    int TitleSubPicCount = -1;        // -1: the number of records
    QVector<QByteArray> MenuAudio;
    QVector<QByteArray> MenuSubPic;
    int MenuSubPicCount = -1;
    quint8 VideoB0 = 0x50;            // MPEG-2, PAL
    quint8 VideoB1 = 0x00;
};

quint8 Bcd(int v);
// A title set IFO: header sector, title chain table in sector 1, menus after it.
QByteArray BuildIfo(const Ifo &ifo);
QByteArray AudioRecord(quint8 codingMode, quint8 languageType, const char *lang, quint8 channelsMinus1 = 1);
QByteArray SubPicRecord(quint8 languageType, const char *lang, quint8 codeExtension = 0);

// Real title sets, made once and cached under the test work folder. Empty when a tool failed;
// *log gets the reason.
QString PalVideoTs(QString *log);
QString NtscVideoTs(QString *log);

// What lsdvd reports of the titles of a disc folder (the folder holding VIDEO_TS).
struct LsdvdChapter {
    double Length = 0;
    int StartCell = 0;
};
struct LsdvdTrack {
    int Vts = 0;
    int Ttn = 0;
    double Length = 0;
    QVector<LsdvdChapter> Chapters;
    QVector<double> Cells;
    QStringList AudioLangs;
    QStringList AudioIds;
    QStringList SubLangs;
    QStringList SubIds;
};
// Empty with the reason in *error when lsdvd fails.
QVector<LsdvdTrack> RunLsdvd(const QString &discFolder, QString *error);

} // namespace ifotest
