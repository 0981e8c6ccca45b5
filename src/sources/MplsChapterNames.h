#pragma once
// Chapter names of a Blu-ray playlist from the disc's BDMV/META/TN/tnmt_<lang>_<playlist>.xml
// files. Names belong to chapters by position only.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

struct TtnmtLanguage
{
    QString Tag;       // language tag of the file's three-letter code
    QStringList Names; // chapter names in document order
};
using TtnmtLanguages = QList<TtnmtLanguage>;

class Ttnmt_Parser
{
public:
    // Name files of a playlist (…/BDMV/PLAYLIST/nnnnn.mpls); nullptr when the disc has none.
    static std::unique_ptr<Ttnmt_Parser> LoadTnmtFiles(const QString &playlistFile);
    // Clears `names` and fills it from one name file. A file that cannot be read leaves its
    // failure message as the only line.
    static bool ReadNames(const QString &fileName, QStringList &names);
    // Language tag of a name file, from the code between "tnmt_" and the second underscore.
    static void LanguageOfFile(QString &language, const QString &fileName);

    // Names of chapter `index` in every language, with the clip file in brackets behind them.
    void GetNames(QString &text, int index, const QString &clipFile) const;
    // The same names spread over four texts; overflow goes into the fourth.
    void GetNameSlots(int index, QString &name1, QString &name2, QString &name3, QString &name4,
                      const QString &clipFile) const;

    TtnmtLanguages Languages;

    // Converts a three-letter code into a language tag. Defaults to the code unchanged until
    // the language tables provide the conversion; set once at start-up.
    static std::function<QString(const QString &)> LanguageConverter;
};
