// mkvpropedit runs only through the guarded run of the MKVToolNix runner. The pass that the run
// needs holds the runner's own way there at compile time; this scan of the sources holds the
// other ways a program can be started: no file that can start one names mkvpropedit as a
// program (the runner's one path to it aside), and inside the runner that path goes to the
// guarded run alone.
#include "common/TestSupport.h"

#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// A source file split into its code (comments and string literals blanked) and its string literals.
struct TSource
{
    QString Code;
    QStringList Literals;
    // Each literal with the code in front of it on its line ("OwnText(QStringLiteral(").
    QStringList LeadIns;
};

TSource Split(const QString &text)
{
    TSource s;
    s.Code.reserve(text.size());
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\n'))
            lineStart = s.Code.size() + 1;
        if (text.mid(i, 2) == QLatin1String("//")) {
            const qsizetype end = text.indexOf(QLatin1Char('\n'), i);
            i = end < 0 ? text.size() : end;
            continue;
        }
        if (text.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype end = text.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? text.size() : end + 2;
            s.Code += QLatin1Char(' ');
            continue;
        }
        if (c == QLatin1Char('\'')) { // a character literal ('"' must not open a string)
            const qsizetype end = text.indexOf(QLatin1Char('\''), i + (text.mid(i + 1, 1) == QLatin1String("\\") ? 3 : 2));
            s.Code += QLatin1String("' '");
            i = end < 0 ? text.size() : end + 1;
            continue;
        }
        if (c == QLatin1Char('"')) {
            const bool raw = i > 0 && text.at(i - 1) == QLatin1Char('R');
            QString literal;
            qsizetype end = i + 1;
            if (raw) {
                const qsizetype open = text.indexOf(QLatin1Char('('), i);
                const QString close = QLatin1Char(')') + text.mid(i + 1, open - i - 1) + QLatin1Char('"');
                const qsizetype stop = text.indexOf(close, open);
                literal = text.mid(open + 1, stop - open - 1);
                end = stop + close.size();
            } else {
                while (end < text.size() && text.at(end) != QLatin1Char('"')) {
                    if (text.at(end) == QLatin1Char('\\'))
                        ++end;
                    literal += text.at(end++);
                }
                ++end;
            }
            s.Literals << literal;
            s.LeadIns << s.Code.mid(lineStart).trimmed();
            s.Code += QLatin1String("\"\"");
            i = end;
            continue;
        }
        s.Code += c;
        ++i;
    }
    return s;
}

// Code that can start a program: the runner and the toolkit's process, or the system's calls.
bool StartsPrograms(const QString &code)
{
    static const QRegularExpression starts(QStringLiteral(
        "\\b(TProcessUTF8|QProcess|Executable|posix_spawnp?|exec[lv]p?e?|popen|system|startDetached|fork|vfork|clone)\\b"));
    return code.contains(starts);
}

// The literals of a file that name mkvpropedit as a program, not in a sentence shown to the user.
QStringList ProgramNames(const TSource &s)
{
    QStringList names;
    for (qsizetype i = 0; i < s.Literals.size(); ++i)
        if (s.Literals[i].contains(QLatin1String("mkvpropedit"), Qt::CaseInsensitive)
            && !s.LeadIns[i].endsWith(QLatin1String("OwnText(QStringLiteral(")))
            names << s.Literals[i];
    return names;
}

// The function each position of the code lies in: the text in front of the "{" that opens a
// definition at the outermost level of braces (namespaces left out).
QString FunctionAt(const QString &code, qsizetype at)
{
    int depth = 0;
    QString current;
    QList<bool> namespaces;
    qsizetype statementStart = 0;
    for (qsizetype i = 0; i < at && i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == QLatin1Char('{')) {
            const QString head = code.mid(statementStart, i - statementStart).simplified();
            const bool isNamespace = head.startsWith(QLatin1String("namespace")) || head.startsWith(QLatin1String("extern"));
            namespaces << isNamespace;
            if (!isNamespace && depth == namespaces.count(true))
                current = head;
            ++depth;
            statementStart = i + 1;
        } else if (c == QLatin1Char('}')) {
            --depth;
            if (!namespaces.isEmpty())
                namespaces.removeLast();
            if (depth == namespaces.count(true))
                current.clear();
            statementStart = i + 1;
        } else if (c == QLatin1Char(';')) {
            statementStart = i + 1;
        }
    }
    const qsizetype paren = current.indexOf(QLatin1Char('('));
    const QString name = paren < 0 ? current : current.left(paren);
    return name.section(QLatin1Char(' '), -1);
}

// Every occurrence of pattern in the code, by the function it lies in (outside any function, a
// definition's own head, none).
QStringList FunctionsUsing(const QString &code, const QRegularExpression &pattern)
{
    QStringList functions;
    for (auto it = pattern.globalMatch(code); it.hasNext();) {
        const QString function = FunctionAt(code, it.next().capturedStart());
        if (!function.isEmpty())
            functions << function;
    }
    return functions;
}

// The findings of the scan in one tree: "file: what" for each way to mkvpropedit outside the
// guarded run.
QStringList ScanForUnguardedRuns(const QString &root)
{
    const QString runner = QStringLiteral("sources/tools/MKVToolNix.cpp");
    QStringList findings;
    QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (!f.open(QIODevice::ReadOnly)) {
            findings << f.fileName() + QStringLiteral(": not read");
            continue;
        }
        const QString name = f.fileName().mid(root.size());
        const TSource s = Split(QString::fromUtf8(f.readAll()));
        const QStringList programs = ProgramNames(s);
        if (name == runner) {
            // The one path to the program, made where the three programs are looked up.
            if (programs != QStringList{QStringLiteral("/mkvpropedit")})
                findings << name + QStringLiteral(": names mkvpropedit as ") + programs.join(QStringLiteral(", "));
            const QStringList path = FunctionsUsing(s.Code, QRegularExpression(QStringLiteral("\\.\\s*propedit\\b")));
            for (const QString &function : path)
                if (function != QLatin1String("makePaths") && function != QLatin1String("WriteMKVmergeScript")
                    && function != QLatin1String("TMTX::RunPropEdit"))
                    findings << name + QStringLiteral(": mkvpropedit's path used in ") + function;
            if (path.count(QStringLiteral("TMTX::RunPropEdit")) != 1)
                findings << name + QStringLiteral(": the guarded run does not start mkvpropedit once");
            // The runner starts a program in one place, which its two runs alone call.
            for (const QString &function : FunctionsUsing(s.Code, QRegularExpression(QStringLiteral("\\bRunMTX\\s*\\("))))
                if (function != QLatin1String("TMTX::RunTask") && function != QLatin1String("TMTX::RunPropEdit")
                    && function != QLatin1String("TMTX::RunMTX"))
                    findings << name + QStringLiteral(": RunMTX called in ") + function;
            for (const QString &function :
                 FunctionsUsing(s.Code, QRegularExpression(QStringLiteral("\\b(Execute\\s*\\(|Executable\\s*=[^=])"))))
                if (function != QLatin1String("TMTX::RunMTX"))
                    findings << name + QStringLiteral(": a program started in ") + function;
            for (const QString &function : FunctionsUsing(s.Code, QRegularExpression(QStringLiteral("\\bRunPropEdit\\s*\\("))))
                if (function != QLatin1String("TMTX::RunGuardedPropEdit") && function != QLatin1String("TMTX::RunPropEdit"))
                    findings << name + QStringLiteral(": RunPropEdit called in ") + function;
        } else if (!programs.isEmpty() && StartsPrograms(s.Code)) {
            findings << name + QStringLiteral(": starts programs and names mkvpropedit as ") + programs.join(QStringLiteral(", "));
        }
    }
    return findings;
}

// A copy of the sources with one file changed: what the scan must find.
QString PlantInCopy(const QString &file, const QString &from, const QString &to)
{
    const QString root = testsupport::makeTempDir(QStringLiteral("propedit-scan")) + QLatin1Char('/');
    const QString source = QStringLiteral(MORVANE_SOURCE_DIR "/src/");
    QDirIterator it(source, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = path.mid(source.size());
        QByteArray bytes = testsupport::readFile(path);
        if (name == file) {
            EXPECT_TRUE(bytes.contains(from.toUtf8())) << from.toStdString();
            bytes.replace(from.toUtf8(), to.toUtf8());
        }
        QDir().mkpath(QFileInfo(root + name).path());
        testsupport::writeFile(root + name, bytes);
    }
    return root;
}

} // namespace

TEST(PropEditGuardScan, OnlyTheGuardedRunStartsMkvpropedit)
{
    const QStringList findings = ScanForUnguardedRuns(QStringLiteral(MORVANE_SOURCE_DIR "/src/"));
    EXPECT_TRUE(findings.isEmpty()) << findings.join(QLatin1Char('\n')).toStdString();
}

// The scan finds each way around the guard that compiles: a plain runner given mkvpropedit's
// path in another unit, and inside the runner its path handed to the start of a program
// elsewhere.
TEST(PropEditGuardScan, FindsAnUnguardedRun)
{
    const struct
    {
        const char *what;
        const char *file;
        const char *from;
        const char *to;
    } plants[] = {
        {"a plain runner in a worker", "disc2mkv/BlurayWorker.cpp", "bool TBD2mkvThread::RunTool(",
         "void Unguarded(const QString &file)\n{\n    TProcessUTF8 p;\n    p.Executable = MTXFolder() + "
         "QStringLiteral(\"/mkvpropedit\");\n    p.Parameters << file;\n    QString e;\n    p.Execute(e);\n}\n\n"
         "bool TBD2mkvThread::RunTool("},
        {"the program found by name", "mktools/MultiMkvJob.cpp", "TMultiMKV::TMultiMKV(bool splitMode)",
         "void Unguarded()\n{\n    QProcess::startDetached(QStandardPaths::findExecutable(\"mkvpropedit\"), {});\n}\n\n"
         "TMultiMKV::TMultiMKV(bool splitMode)"},
        {"the runner's start with mkvpropedit's path", "sources/tools/MKVToolNix.cpp",
         "bool TMTX::TrackStatsTags(const QString &file, bool del)\n{\n",
         "bool TMTX::TrackStatsTags(const QString &file, bool del)\n{\n    if (del)\n        return RunMTX(paths().propedit);\n"},
        {"a runner of its own inside the unit", "sources/tools/MKVToolNix.cpp",
         "bool TMTX::EditSegmentInfo(const QString &file, const QStringList &edits)\n{\n",
         "bool TMTX::EditSegmentInfo(const QString &file, const QStringList &edits)\n{\n    TProcessUTF8 p;\n"
         "    p.Executable = MTXFolder() + QStringLiteral(\"/mkvpropedit\");\n"},
    };
    for (const auto &p : plants) {
        SCOPED_TRACE(p.what);
        const QString root = PlantInCopy(QString::fromLatin1(p.file), QString::fromLatin1(p.from), QString::fromLatin1(p.to));
        const QStringList findings = ScanForUnguardedRuns(root);
        ASSERT_FALSE(findings.isEmpty());
        EXPECT_TRUE(findings.first().startsWith(QString::fromLatin1(p.file))) << findings.join('\n').toStdString();
    }
}
