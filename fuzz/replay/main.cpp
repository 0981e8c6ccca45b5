// Runs a fuzz target on files, as libFuzzer runs it on a corpus: fuzz_replay NAME FILE|FOLDER...
// A target that finds a fault aborts, and the test with it; the input is named just before.
#include "replay_targets.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    const TFuzzTarget *target = nullptr;
    for (const TFuzzTarget &t : FuzzTargets)
        if (argc > 1 && std::strcmp(t.name, argv[1]) == 0)
            target = &t;
    if (!target) {
        std::fprintf(stderr, "usage: fuzz_replay NAME FILE|FOLDER...; NAME is one of");
        for (const TFuzzTarget &t : FuzzTargets)
            std::fprintf(stderr, " %s", t.name);
        std::fprintf(stderr, "\n");
        return 2;
    }
    QStringList files;
    for (int i = 2; i < argc; ++i) {
        const QString path = QFile::decodeName(argv[i]);
        if (QFileInfo(path).isDir()) {
            for (const QString &name : QDir(path).entryList(QDir::Files, QDir::Name))
                files.append(QDir(path).filePath(name));
        } else {
            files.append(path);
        }
    }
    if (files.isEmpty()) {
        std::fprintf(stderr, "fuzz_replay: no inputs for %s\n", target->name);
        return 1;
    }
    for (const QString &file : files) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "fuzz_replay: cannot read %s\n", qPrintable(file));
            return 1;
        }
        const QByteArray bytes = f.readAll();
        std::printf("%s\n", qPrintable(file));
        std::fflush(stdout);
        target->run(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()));
    }
    std::printf("%s: %lld inputs replayed\n", target->name, static_cast<long long>(files.size()));
    return 0;
}
