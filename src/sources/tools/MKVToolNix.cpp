#include "MKVToolNix.h"
#include "MkvMergeAside.h"
#include "MatroskaSnapshot.h"

#include "base/FileCommit.h"
#include "base/ProgramHeap.h"
#include "base/TextFiles.h"
#include "base/Texts.h"
#include "base/XmlGuard.h"
#include "model/MatroskaChaptersXml.h"
#include "model/MatroskaTagsXml.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStorageInfo>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <sys/statvfs.h>

using json = nlohmann::ordered_json;

// ---------------------------------------------------------------------------------------------
// Unit state

namespace {

struct TMTXPaths
{
    QString folder;
    QString merge, extract, propedit;
    bool mergeFound = false, extractFound = false, propeditFound = false;
};

TMTXPaths makePaths(const QString &folder)
{
    TMTXPaths p;
    p.folder = folder;
    if (!folder.isEmpty()) {
        p.merge = folder + QStringLiteral("/mkvmerge");
        p.extract = folder + QStringLiteral("/mkvextract");
        p.propedit = folder + QStringLiteral("/mkvpropedit");
        p.mergeFound = QFileInfo(p.merge).isFile();
        p.extractFound = QFileInfo(p.extract).isFile();
        p.propeditFound = QFileInfo(p.propedit).isFile();
    }
    return p;
}

std::mutex g_pathsMutex; // the settings write on the main thread while workers read
std::atomic<bool> g_noLanguageIETF{false};

// Made on first use with the settings' default folder.
TMTXPaths &mtxState()
{
    static TMTXPaths p = makePaths(DefaultMTXFolder);
    return p;
}

TMTXPaths paths()
{
    std::lock_guard<std::mutex> lock(g_pathsMutex);
    return mtxState();
}

} // namespace

void SetMTXPath(const QString &folder)
{
    std::lock_guard<std::mutex> lock(g_pathsMutex);
    if (folder == mtxState().folder)
        return;
    mtxState() = makePaths(folder);
}

QString MTXFolder() { return paths().folder; }
QString MKVmergePath() { return paths().merge; }
QString MKVextractPath() { return paths().extract; }
bool MKVmergeFound() { return paths().mergeFound; }
bool MKVextractFound() { return paths().extractFound; }
bool MKVpropeditFound() { return paths().propeditFound; }
void SetNoLanguageIETF(bool value) { g_noLanguageIETF = value; }
bool NoLanguageIETF() { return g_noLanguageIETF; }

QString MTXUILanguage(const QString &guiLanguage)
{
    if (guiLanguage.size() == 2)
        return guiLanguage;
    if (guiLanguage == QLatin1String("ger_def") || guiLanguage == QLatin1String("ger"))
        return QStringLiteral("de_DE");
    return QStringLiteral("en_US");
}

QString MTXWindowUILanguage()
{
    return MTXUILanguage(LanguageColumn() == LanguageColumnGerman ? QStringLiteral("ger_def") : QStringLiteral("eng_def"));
}

int ExtensionKind(const QString &extension)
{
    static const QStringList video = {QStringLiteral("vc1"), QStringLiteral("m2v"), QStringLiteral("h264")};
    static const QStringList subs = {QStringLiteral("sup"), QStringLiteral("srt"), QStringLiteral("idx")};
    if (video.contains(extension))
        return 1;
    if (subs.contains(extension))
        return 2;
    return 0;
}

QString ShellQuote(const QString &text)
{
    QString s = text;
    s.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

bool WriteMKVmergeScript(const QString &folder, bool join, const QString &mkvFile,
                         const QString &chaptersFile, QString *errorText)
{
    const QString base = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    const QString script = base + (join ? QStringLiteral("mtxMKVmergeJoin") : QStringLiteral("mtxMKVmerge"));
    const QString options = join ? QStringLiteral("mtxOptionsJoin.json") : QStringLiteral("mtxOptions.json");
    const TMTXPaths p = paths();

    // Single quotes throughout: no file name can end the word or run a command.
    QString text = QStringLiteral("#!/bin/bash\n");
    // The options file is named relative to the script: run from its own folder wherever it
    // was started from.
    text += QStringLiteral("cd \"$(dirname -- \"$0\")\" || exit 1\n");
    text += ShellQuote(p.merge) + QStringLiteral(" @") + options + QLatin1Char('\n');
    if (!mkvFile.isEmpty())
        text += ShellQuote(p.propedit) + QLatin1Char(' ') + ShellQuote(TMTX::FileArg(mkvFile))
                + QStringLiteral(" --chapters ") + ShellQuote(TMTX::FileArg(chaptersFile)) + QLatin1Char('\n');

    QString err;
    if (!SaveTextFile(script, text, err)) {
        if (errorText)
            *errorText = err;
        return false;
    }
    const bool ok = QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                      | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                                      | QFileDevice::ReadOther);
    if (!ok && errorText)
        *errorText = OwnText(QStringLiteral("Cannot set the permissions of %1")).arg(script);
    return ok;
}

namespace {

// The room left on the disk that holds path when it is too little for bytes more (with a margin
// for what the file system needs itself); -1 when there is room or it cannot be told.
qint64 tooLittleRoom(const QString &path, qint64 bytes)
{
    const QStorageInfo disk(path);
    if (!disk.isValid())
        return -1;
    const qint64 free = disk.bytesAvailable();
    return free >= 0 && free < bytes + 1024 * 1024 ? free : -1;
}

QString fullDiskText(const QString &what, qint64 free)
{
    return OwnText(QStringLiteral("There is not enough free space on the disk that holds \"%1\" (%2 bytes free).")).arg(what).arg(free);
}

// No file can be made on the disk that holds path, whatever its bytes: every inode is taken.
// File systems that count no inodes (they report none at all) never run out of them.
bool noFreeInodes(const QString &path)
{
    struct statvfs disk;
    return ::statvfs(QFile::encodeName(path).constData(), &disk) == 0 && disk.f_files > 0 && disk.f_favail == 0;
}

QString noInodesText(const QString &what)
{
    return OwnText(QStringLiteral("There is no room for another file on the disk that holds \"%1\": all its inodes are in use.")).arg(what);
}

bool sameDisk(const QString &a, const QString &b)
{
    struct stat sa, sb;
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0
           && sa.st_dev == sb.st_dev;
}

// Why a file (bytes long) could not be written into folder for matroskaFile when the disk that
// holds folder is full or out of inodes, else empty: the Matroska file's disk when folder lies on
// it, a temporary folder by what it is (its path is of no use to anyone), else folder.
QString fullDiskTextFor(const QString &matroskaFile, const QString &folder, qint64 bytes, bool temporaryFolder)
{
    const qint64 free = tooLittleRoom(folder, bytes);
    // Out of inodes, a disk refuses a new file as it does without room ("No space left on
    // device") while its bytes are free: said as what it is.
    const bool noInodes = free < 0 && noFreeInodes(folder);
    if (free < 0 && !noInodes)
        return {};
    if (sameDisk(folder, QFileInfo(matroskaFile).absolutePath()))
        return noInodes ? noInodesText(matroskaFile) : fullDiskText(matroskaFile, free);
    if (temporaryFolder && noInodes)
        return OwnText(QStringLiteral("There is no room for another file on the disk that holds the temporary folder: all its inodes are in use."));
    if (temporaryFolder)
        return OwnText(QStringLiteral("There is not enough free space on the disk that holds the temporary folder (%1 bytes free).")).arg(free);
    return noInodes ? noInodesText(folder) : fullDiskText(folder, free);
}

} // namespace

QString FullDiskTextOf(const QString &file)
{
    return fullDiskTextFor(file, QFileInfo(file).absolutePath(), 0, false);
}

namespace {

// Why a write into matroskaFile did not start: a file mkvpropedit was to get (bytes long) could
// not be written into folder (errorText). On a disk without room for it the text names the full
// disk (fullDiskTextFor), else it is errorText; either way it ends with "The file is unchanged."
QString handOverFailureText(const QString &matroskaFile, const QString &folder, qint64 bytes,
                            const QString &errorText, bool temporaryFolder)
{
    // A temporary folder that could not be made gives the system's bare words.
    QString text = SystemErrorText(errorText.trimmed());
    const QString full = fullDiskTextFor(matroskaFile, folder, bytes, temporaryFolder);
    // The temporary file's name says nothing the full disk does not.
    if (!full.isEmpty())
        text = temporaryFolder || text.isEmpty() ? full : text + QStringLiteral("\n\n") + full;
    const QString unchanged = OwnText(QStringLiteral("The file is unchanged."));
    return text.isEmpty() ? unchanged : text + QStringLiteral("\n\n") + unchanged;
}

// Why the main play file "output" was not made and what became of the files: the file of that
// name (there: it existed) is as it was, and what mkvmerge wrote aside is gone, or (leftOver)
// still there.
QString mainFileNotMadeText(const QString &output, const QString &why, bool there, const QString &leftOver)
{
    QString text = why.trimmed();
    auto add = [&text](const QString &piece) { text += (text.isEmpty() ? QString() : QStringLiteral("\n\n")) + piece; };
    add(leftOver.isEmpty() ? OwnText(QStringLiteral("The main play file \"%1\" was not made; nothing of it is left.")).arg(output)
                           : OwnText(QStringLiteral("The main play file \"%1\" was not made; what mkvmerge wrote of it is left in \"%2\"."))
                                 .arg(output, leftOver));
    if (there)
        add(OwnText(QStringLiteral("The file is unchanged.")));
    return text;
}

} // namespace

QString MTXFullDiskText(const QString &file, const QString &folder) { return fullDiskTextFor(file, folder, 0, false); }

QString MKVmergeFailureText(const QString &output, int exitCode, const QString &startError)
{
    QStringList said;
    const QString mark = QStringLiteral("#GUI#error ");
    for (const QString &line : output.split(QLatin1Char('\n')))
        if (line.trimmed().startsWith(mark))
            said << line.trimmed().mid(mark.size());
    if (!said.isEmpty())
        return said.join(QLatin1Char('\n'));
    if (output.isEmpty() && !startError.isEmpty())
        return SystemErrorText(startError.trimmed());
    if (exitCode < 0)
        return OwnText(QStringLiteral("mkvmerge was ended before it finished."));
    return OwnText(QStringLiteral("mkvmerge ended with exit code %1.")).arg(exitCode);
}

// ---------------------------------------------------------------------------------------------
// Options file

TMTXOptionsFile::TMTXOptionsFile(const QString &guiLanguage)
{
    AddOption(QStringLiteral("--ui-language"), MTXUILanguage(guiLanguage));
}

void TMTXOptionsFile::AddOption(const QString &option, const QString &value)
{
    m_json.push_back(option.toStdString());
    if (!value.isEmpty())
        m_json.push_back(value.toStdString());
}

void TMTXOptionsFile::AddFile(const QString &file, bool append, const QStringList &extraFiles)
{
    if (append)
        m_json.push_back("+");
    m_json.push_back("(");
    m_json.push_back(file.toStdString());
    for (const QString &f : extraFiles)
        m_json.push_back(f.toStdString());
    m_json.push_back(")");
}

void TMTXOptionsFile::AddAttachment(const QString &file, const QString &description, bool everyPart)
{
    if (!description.isEmpty())
        AddOption(QStringLiteral("--attachment-description"), description);
    AddOption(everyPart ? QStringLiteral("--attach-file") : QStringLiteral("--attach-file-once"), file);
}

QStringList TMTXOptionsFile::Items() const
{
    QStringList r;
    for (const auto &v : m_json)
        r << QString::fromStdString(v.get<std::string>());
    return r;
}

QByteArray TMTXOptionsFile::JsonText() const
{
    const std::string s = m_json.dump(2, ' ', false, json::error_handler_t::replace);
    return QByteArray::fromStdString(s);
}

bool TMTXOptionsFile::SaveToFile(const QString &fileName, QString &errorText, const TSaveOver &over) const
{
    return SaveTextFileBytes(fileName, JsonText(), errorText, over);
}

// ---------------------------------------------------------------------------------------------
// JSON access by dotted path

namespace {

const json *findPath(const json &root, const char *path)
{
    const json *cur = &root;
    const std::string p(path);
    size_t start = 0;
    while (start <= p.size()) {
        const size_t dot = p.find('.', start);
        const std::string key = p.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (!cur->is_object())
            return nullptr;
        auto it = cur->find(key);
        if (it == cur->end())
            return nullptr;
        cur = &*it;
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    return cur;
}

QString jsonText(const json &v)
{
    if (v.is_string())
        return QString::fromStdString(v.get<std::string>());
    if (v.is_number_unsigned())
        return QString::number(v.get<std::uint64_t>());
    if (v.is_number_integer())
        return QString::number(v.get<std::int64_t>());
    if (v.is_boolean())
        return v.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    if (v.is_number_float())
        return QString::number(v.get<double>());
    return QString();
}

bool getText(const json &root, const char *path, QString &out)
{
    const json *v = findPath(root, path);
    if (!v || v->is_null())
        return false;
    out = jsonText(*v);
    return true;
}

// A float is taken when its whole part fits Int (casting one that does not is undefined); an
// integer only when it fits, never wrapped into another value. Only numbers are numbers: a text
// that looks like one is a value of the wrong type.
template <class Int>
bool numberFits(const json &v, Int &out)
{
    if (v.is_number_unsigned()) {
        const std::uint64_t n = v.get<std::uint64_t>();
        if (!std::in_range<Int>(n))
            return false;
        out = static_cast<Int>(n);
    } else if (v.is_number_integer()) {
        const std::int64_t n = v.get<std::int64_t>();
        if (!std::in_range<Int>(n))
            return false;
        out = static_cast<Int>(n);
    } else if (v.is_number_float()) {
        const double d = std::trunc(v.get<double>());
        // Both bounds are powers of two, exact as doubles: [min, 2^digits).
        if (!(d >= double(std::numeric_limits<Int>::min())
              && d < std::ldexp(1.0, std::numeric_limits<Int>::digits)))
            return false;
        out = static_cast<Int>(d);
    } else
        return false;
    return true;
}

// The number texts of mkvmerge's answer that JSON holds as floats, by their path as the
// refusals name it ("tracks[0].properties.uid"): a UID beyond 2^64 - 1 is named as it was
// given, not as the double it became.
class TFloatTexts
{
public:
    using string_t = json::string_t;
    bool null() { return Value(); }
    bool boolean(bool) { return Value(); }
    bool number_integer(json::number_integer_t) { return Value(); }
    bool number_unsigned(json::number_unsigned_t) { return Value(); }
    bool number_float(json::number_float_t, const string_t &text)
    {
        Texts.insert(QString::fromStdString(Path()), QString::fromStdString(text));
        return Value();
    }
    bool string(string_t &) { return Value(); }
    bool binary(json::binary_t &) { return Value(); }
    bool start_object(std::size_t) { return Open(false); }
    bool key(string_t &k)
    {
        m_levels.back().Key = k;
        return true;
    }
    bool end_object() { return Close(); }
    bool start_array(std::size_t) { return Open(true); }
    bool end_array() { return Close(); }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) { return false; }

    QHash<QString, QString> Texts;

private:
    struct TLevel
    {
        std::string Base;
        bool Array = false;
        std::size_t Index = 0;
        std::string Key;
    };
    std::vector<TLevel> m_levels;

    std::string Path() const
    {
        if (m_levels.empty())
            return {};
        const TLevel &l = m_levels.back();
        if (l.Array)
            return l.Base + '[' + std::to_string(l.Index) + ']';
        return l.Base.empty() ? l.Key : l.Base + '.' + l.Key;
    }
    bool Value()
    {
        if (!m_levels.empty() && m_levels.back().Array)
            ++m_levels.back().Index;
        return true;
    }
    bool Open(bool array)
    {
        TLevel l;
        l.Base = Path();
        l.Array = array;
        m_levels.push_back(std::move(l));
        return true;
    }
    bool Close()
    {
        m_levels.pop_back();
        return Value();
    }
};

} // namespace

// Values of mkvmerge's answer that are there but do not fit their field: a negative count, a
// UID beyond 2^64 - 1 or with a fraction, a value of another JSON type ("123" for a number).
struct TIdentifyRefusals
{
    QStringList Values;                  // "path = value as given"
    QHash<QString, QString> NumberTexts; // TFloatTexts::Texts

    void Add(const QString &where, const json &v)
    {
        const QString given = v.is_number_float() ? NumberTexts.value(where) : QString();
        Values << where + QStringLiteral(" = ")
                      + (given.isEmpty() ? QString::fromStdString(v.dump(-1, ' ', false, json::error_handler_t::replace))
                                         : given);
    }
};

namespace {

bool getUID(const json &root, const char *path, QString &out, TIdentifyRefusals &bad, const QString &where)
{
    const json *v = findPath(root, path);
    if (!v || v->is_null())
        return false;
    if (v->is_number_unsigned()) {
        out = QString::number(v->get<std::uint64_t>());
        return true;
    }
    if (v->is_number_integer() && v->get<std::int64_t>() >= 0) {
        out = QString::number(v->get<std::int64_t>());
        return true;
    }
    bad.Add(where, *v);
    return false;
}

// A number of the field's range (counts: not below 0) without a fraction; absent or null leaves
// out as it is.
template <class Int>
bool getNumber(const json &root, const char *path, Int &out, TIdentifyRefusals &bad, const QString &where,
               bool count)
{
    const json *v = findPath(root, path);
    if (!v || v->is_null())
        return false;
    Int n{};
    if (numberFits(*v, n) && (!count || n >= 0)
        && !(v->is_number_float() && std::trunc(v->get<double>()) != v->get<double>())) {
        out = n;
        return true;
    }
    bad.Add(where, *v);
    return false;
}

template <class Int>
bool getCount(const json &root, const char *path, Int &out, TIdentifyRefusals &bad, const QString &where)
{
    return getNumber(root, path, out, bad, where, true);
}

bool getBool(const json &root, const char *path, bool &out)
{
    const json *v = findPath(root, path);
    if (!v || !v->is_boolean())
        return false;
    out = v->get<bool>();
    return true;
}

// A flag of the answer: true or false; another value is refused like a number that does not fit.
bool getFlag(const json &root, const char *path, bool &out, TIdentifyRefusals &bad, const QString &where)
{
    const json *v = findPath(root, path);
    if (!v || v->is_null())
        return false;
    if (!v->is_boolean()) {
        bad.Add(where, *v);
        return false;
    }
    out = v->get<bool>();
    return true;
}

bool getArray(const json &root, const char *path, QStringList &out)
{
    const json *v = findPath(root, path);
    if (!v || !v->is_array() || v->empty())
        return false;
    QStringList r;
    for (const auto &e : *v)
        r << jsonText(e);
    out = r;
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TMTX

TMTX::TMTX() = default;
TMTX::~TMTX() = default;

QString TMTX::FileArg(const QString &file)
{
    // mkvmerge reads "@name" as an options file and "-name" as an option.
    if (file.startsWith(QLatin1Char('@')) || file.startsWith(QLatin1Char('-')))
        return QStringLiteral("./") + file;
    return file;
}

QString TMTX::EscapeSelectorName(const QString &name)
{
    QString s = name;
    s.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    s.replace(QLatin1Char(':'), QStringLiteral("\\c"));
    return s;
}

bool TMTX::BeginCall(const QString &file, bool toolFound, TMTXErrorType missing)
{
    InputFile = file;
    ErrorText.clear();
    ErrorType = metNone;
    Declined = false;
    m_argumentsNotWritten = false;
    if (toolFound)
        return true;
    ErrorType = missing;
    return false;
}

bool TMTX::RunTask(TMTXTask task, TMTXTool tool)
{
    Task = task;
    if (RunMTX(tool == mtoMerge ? MKVmergePath() : MKVextractPath()))
        return true;
    ErrorType = metException;
    return false;
}

bool TMTX::RunPropEdit(TMTXTask task, const TPropEditPass &)
{
    Task = task;
    // Its words in the window's language, read as UTF-8; it takes these anywhere on its line.
    Parameters << QStringLiteral("--ui-language") << MTXWindowUILanguage() << QStringLiteral("--output-charset")
               << QStringLiteral("UTF-8");
    if (RunMTX(paths().propedit))
        return true;
    ErrorType = metException;
    return false;
}

bool TMTX::RunMerge(TMTXTask task)
{
    if (!RunTask(task, mtoMerge))
        return false;
    const int code = ExitCode();
    return code >= 0 && code < 2;
}

bool TMTX::RunMTX(const QString &toolPath)
{
    Executable = toolPath;
    Options = poUsePipes | poStderrToOutPut;
    // Extraction waits for the end; the output is kept for the error text.
    if (Task == mtExtractChaps || Task == mtExtractTags)
        Options |= poWaitOnExit;
    Output.clear();
    m_outputBytes.clear();
    // Its messages reach the user as they stand: in the window's language, whatever the
    // system's (an options file names it itself).
    const bool optionsFile = Parameters.size() == 1 && Parameters.first().startsWith(QLatin1Char('@'));
    if (!optionsFile && !Parameters.contains(QStringLiteral("--ui-language"))) {
        const bool german = LanguageColumn() == LanguageColumnGerman;
        Parameters.prepend(MTXUILanguage(german ? QStringLiteral("ger_def") : QStringLiteral("eng_def")));
        Parameters.prepend(QStringLiteral("--ui-language"));
    }
    QString err;
    if (Task != mtMKVmux && !PassArgumentsByFile(err)) {
        ErrorText = err;
        return false;
    }
    if (!Execute(err)) {
        ErrorText = err;
        return false;
    }
    if (Task == mtMKVmux)
        return true;
    ReadToEnd(m_outputBytes);
    EndRun(m_outputBytes);
    return true;
}

// MKVToolNix reads any argument that begins with "@" as an options file, wherever it stands,
// also in the value of an option. Inside a JSON options file every element is taken as it is, so
// all arguments go there and the command line holds only that file.
bool TMTX::PassArgumentsByFile(QString &errorText)
{
    m_argumentsNotWritten = true;
    if (!PrepareTempDir(QString())) {
        errorText = ErrorText;
        return false;
    }
    json args = json::array();
    for (const QString &p : std::as_const(Parameters))
        args.push_back(p.toStdString());
    const QString file = m_tempDir->filePath(QStringLiteral("arguments.json"));
    const std::string text = args.dump(-1, ' ', false, json::error_handler_t::replace);
    if (!SaveTextFileBytes(file, QByteArray::fromStdString(text), errorText))
        return false;
    m_argumentsNotWritten = false;
    Parameters = QStringList{QLatin1Char('@') + file};
    return true;
}

int TMTX::EndRun(const QByteArray &output)
{
    WaitForEnd();
    // Decoded as a whole: a piece read on the way may have cut a multi-byte character.
    Output = QString::fromUtf8(output);
    const int code = ExitCode();
    if (code != 0)
        ErrorText = Output;
    return code;
}

bool TMTX::IdentifyJSON(const QString &file, TIdentifyJSONTask task)
{
    if (!BeginCall(file, MKVmergeFound(), metNoMergeExe))
        return false;
    Parameters.clear();
    Parameters << QStringLiteral("-J") << FileArg(file);
    if (!RunTask(mtIdentifyJSON, mtoMerge))
        return false;
    const int code = ExitCode();
    return ReadIdentifyOutput(m_outputBytes, code, task);
}

bool TMTX::ReadIdentifyOutput(const QByteArray &bytes, int exitCode, TIdentifyJSONTask task)
{
    json root;
    try {
        root = json::parse(bytes.constData(), bytes.constData() + bytes.size());
    } catch (const std::exception &e) {
        ErrorText = QString::fromUtf8(e.what());
        if (!Output.isEmpty())
            ErrorText += QLatin1Char('\n') + Output;
        ErrorType = metException;
        return false;
    }
    if (!root.is_object()) {
        ErrorText = OwnText(QStringLiteral("mkvmerge did not answer with a JSON object"));
        ErrorType = metException;
        return false;
    }

    const json *errors = findPath(root, "errors");
    if (errors && errors->is_array() && !errors->empty()) {
        ErrorText = jsonText(errors->front());
        return false;
    }
    bool flag = true;
    if ((getBool(root, "container.recognized", flag) && !flag)
        || (getBool(root, "container.supported", flag) && !flag)) {
        ErrorType = metNotSupported;
        return false;
    }

    if (exitCode == 0 || exitCode == 1) {
        TIdentifyRefusals bad;
        TFloatTexts floats;
        if (json::sax_parse(bytes.constData(), bytes.constData() + bytes.size(), &floats))
            bad.NumberTexts = std::move(floats.Texts);
        const QString duration = QStringLiteral("container.properties.duration");
        switch (task) {
        case ijtFull:
            ReadIdentifyFull(root, bad);
            break;
        case ijtPlayTime:
            Identify.Duration = 0;
            getCount(root, "container.properties.duration", Identify.Duration, bad, duration);
            break;
        case ijtSUID:
            getText(root, "container.properties.segment_uid", Identify.Container.SegmentUID);
            Identify.Duration = 0;
            getCount(root, "container.properties.duration", Identify.Duration, bad, duration);
            break;
        case ijtTrackUIDs: {
            const json *tracks = findPath(root, "tracks");
            if (tracks && tracks->is_array()) {
                if (tracks->empty()) {
                    ErrorType = metNoTracks;
                    return false;
                }
                Identify.Tracks.clear();
                for (const auto &t : *tracks) {
                    TIdentifyTrack track;
                    getUID(t, "properties.uid", track.UID, bad,
                           QStringLiteral("tracks[%1].properties.uid").arg(Identify.Tracks.size()));
                    getText(t, "type", track.TrackType);
                    getText(t, "codec", track.Codec);
                    Identify.Tracks << track;
                }
            }
            break;
        }
        }
        // What does not fit its field is refused with the value, never taken in another form.
        if (!bad.Values.isEmpty()) {
            ErrorText = OwnText(QStringLiteral("mkvmerge gave values that do not fit their fields: %1")).arg(bad.Values.join(QStringLiteral(", ")));
            ErrorType = metException;
            return false;
        }
        return true;
    }
    if (exitCode == 2) {
        Identify.FirstError.clear();
        if (errors && errors->is_array() && !errors->empty())
            Identify.FirstError = jsonText(errors->front());
        Identify.Duration = 0;
        ErrorType = metMergeError;
        return false;
    }
    return false;
}

void TMTX::ReadIdentifyFull(const json &root, TIdentifyRefusals &bad)
{
    TIdentifyJSONContent &id = Identify;
    getText(root, "file_name", id.FileName);
    getText(root, "container.type", id.Container.ContainerType);
    getNumber(root, "container.properties.container_type", id.Container.ContainerTypeID, bad,
              QStringLiteral("container.properties.container_type"), false);
    getFlag(root, "container.properties.is_providing_timecodes", id.Container.IsProvidingTimecodes, bad,
            QStringLiteral("container.properties.is_providing_timecodes"));
    getFlag(root, "container.properties.is_providing_timestamps", id.Container.IsProvidingTimestamps, bad,
            QStringLiteral("container.properties.is_providing_timestamps"));
    getArray(root, "container.properties.other_file", id.Container.OtherFiles);
    getText(root, "container.properties.segment_uid", id.Container.SegmentUID);
    getCount(root, "container.properties.duration", id.Duration, bad, QStringLiteral("container.properties.duration"));

    const json *tracks = findPath(root, "tracks");
    if (!tracks || !tracks->is_array() || tracks->empty())
        return;
    id.Tracks.clear();
    bool videoFound = false;
    for (const auto &t : *tracks) {
        TIdentifyTrack track;
        const QString where = QStringLiteral("tracks[%1].properties.").arg(id.Tracks.size());
        getText(t, "codec", track.Codec);
        getCount(t, "id", track.ID, bad, QStringLiteral("tracks[%1].id").arg(id.Tracks.size()));
        getText(t, "type", track.TrackType);
        getFlag(t, "properties.default_track", track.DefaultTrack, bad, where + QStringLiteral("default_track"));
        getFlag(t, "properties.enabled_track", track.EnabledTrack, bad, where + QStringLiteral("enabled_track"));
        getNumber(t, "properties.minimum_timestamp", track.MinimumTimestamp, bad, where + QStringLiteral("minimum_timestamp"),
                  false);
        getUID(t, "properties.uid", track.UID, bad, where + QStringLiteral("uid"));
        getCount(t, "properties.number", track.Number, bad, where + QStringLiteral("number"));
        getText(t, "properties.stream_id", track.StreamID);
        getText(t, "properties.sub_stream_id", track.SubStreamID);
        if (track.TrackType == QLatin1String("video")) {
            getText(t, "properties.display_dimensions", track.DisplayDimensions);
            getText(t, "properties.pixel_dimensions", track.PixelDimensions);
        } else if (track.TrackType == QLatin1String("subtitles")) {
            getText(t, "properties.language", track.Language);
            getFlag(t, "properties.text_subtitles", track.TextSubtitles, bad, where + QStringLiteral("text_subtitles"));
        } else if (track.TrackType == QLatin1String("audio")) {
            getCount(t, "properties.audio_bits_per_sample", track.AudioBitsPerSample, bad, where + QStringLiteral("audio_bits_per_sample"));
            getCount(t, "properties.audio_channels", track.AudioChannels, bad, where + QStringLiteral("audio_channels"));
            getCount(t, "properties.audio_sampling_frequency", track.AudioSamplingFrequency, bad,
                     where + QStringLiteral("audio_sampling_frequency"));
            getText(t, "properties.language", track.Language);
            getArray(t, "properties.multiplexed_tracks", track.MultiplexedTracks);
        }
        if (!videoFound && track.TrackType == QLatin1String("video") && track.DefaultTrack
            && track.EnabledTrack) {
            videoFound = true;
            VideoData.VideoTrackUID = track.UID;
            VideoData.VideoTrackNumber = track.Number;
            VideoData.FirstVideoTime = track.MinimumTimestamp;
        }
        id.Tracks << track;
    }
}

bool TMTX::PrepareTempDir(const QString &parent)
{
    if (m_tempDir && m_tempDir->isValid())
        return true;
    if (!parent.isEmpty() && QFileInfo(parent).isDir()) {
        QString base = parent;
        if (!base.endsWith(QLatin1Char('/')))
            base += QLatin1Char('/');
        m_tempDir = std::make_unique<QTemporaryDir>(base + QStringLiteral("mtx-XXXXXX"));
        if (m_tempDir->isValid())
            return true;
    }
    // The program folder may well be read-only: the system's temporary folder then.
    m_tempDir = std::make_unique<QTemporaryDir>();
    if (m_tempDir->isValid())
        return true;
    ErrorText = SystemErrorText(m_tempDir->errorString());
    m_tempDir.reset();
    return false;
}

bool TMTX::ExtractChapsTags(const QString &file, const QString &folder, bool chapters, bool tags)
{
    bool result = false;
    if (!BeginCall(file, MKVextractFound(), metNoExtractExe))
        return false;
    Task = chapters ? mtExtractChaps : mtExtractTags;
    if (!PrepareTempDir(folder)) {
        ErrorType = metException;
        return false;
    }
    const QString chapsFile = m_tempDir->filePath(QStringLiteral("chapters.xml"));
    const QString tagsFile = m_tempDir->filePath(QStringLiteral("tags.xml"));
    Parameters << FileArg(file);
    if (chapters)
        Parameters << QStringLiteral("chapters") << chapsFile;
    if (tags)
        Parameters << QStringLiteral("tags") << tagsFile;
    if (!RunTask(Task, mtoExtract))
        return false;
    // mkvextract's own failure (unreadable file, not Matroska) is no "file without chapters":
    // a caller taking that for an empty file could wipe the file's chapters on the next save.
    const int code = ExitCode();
    if (code < 0 || code >= 2) {
        ErrorType = metExtractError;
        ErrorText = Output.isEmpty() ? OwnText(QStringLiteral("mkvextract failed (exit code %1)")).arg(code) : Output;
        QFile::remove(chapsFile);
        QFile::remove(tagsFile);
        return false;
    }

    // A missing or empty file means none; a file that cannot be read (too large), nesting or
    // size no document should be built of, and a cut-off file are errors (taken for "none", a
    // later save would drop what the file holds).
    QString refused;
    auto readXml = [&refused](const QString &name) -> std::unique_ptr<QDomDocument> {
        const QFileInfo info(name);
        if (!info.exists() || info.size() == 0)
            return nullptr;
        QByteArray bytes;
        QString error;
        if (!ReadFileBytes(name, bytes, error, MaxXmlFileBytes)) {
            refused = error;
            return nullptr;
        }
        // A document's nodes take about ten times the text: room for them in large pages (the
        // reserve's own bound keeps it below a gigabyte).
        const THeapReserve room(std::min(qint64(bytes.size()) * 10, qint64(1) << 30));
        auto doc = std::make_unique<QDomDocument>();
        if (!ParseXmlDocument(std::move(bytes), *doc, error)) {
            refused = QStringLiteral("%1: %2").arg(info.fileName(), error);
            return nullptr;
        }
        return doc;
    };
    if (chapters) {
        ChaptersXML = readXml(chapsFile);
        if (ChaptersXML)
            result = true;
        else
            ErrorType = metNoChaps_Tags;
        QFile::remove(chapsFile);
    }
    if (tags) {
        TagsXML = readXml(tagsFile);
        if (TagsXML) {
            if (!chapters)
                result = true;
        } else
            ErrorType = metNoChaps_Tags;
        QFile::remove(tagsFile);
    }
    if (!refused.isEmpty()) {
        ChaptersXML.reset();
        TagsXML.reset();
        ErrorType = metExtractError;
        ErrorText = refused;
        return false;
    }
    return result;
}

void TMTX::AddAttachmentArgs(QStringList &args, const TMTXAttachment &a)
{
    switch (a.Task) {
    case matAdd:
        args << QStringLiteral("--attachment-description") << a.Description
             << QStringLiteral("--add-attachment") << a.FileName;
        break;
    case matReplaceByName:
        // Without a shell, quotes would reach mkvpropedit as part of the name; colons in the
        // name are escaped the way mkvpropedit's selector expects.
        args << QStringLiteral("--replace-attachment")
             << QStringLiteral("name:") + EscapeSelectorName(a.FileName) + QLatin1Char(':') + a.ReplacementFile;
        break;
    case matReplaceByUID:
        args << QStringLiteral("--replace-attachment")
             << QLatin1Char('=') + QString::number(a.UID) + QLatin1Char(':') + a.FileName;
        break;
    case matUpdate:
    case matDelete:
        break;
    }
}

bool TMTX::SaveChapsTags(const QString &file, const QString &chaptersFile, const QString &tagsFile,
                         const TMTXAttachments &attachments)
{
    if (!BeginCall(file, MKVpropeditFound(), metNoPropEditExe))
        return false;
    // An empty file name after --chapters / all: removes them; the two-character text "" that a
    // shell would have turned into that empty argument is taken the same way.
    auto fileArg = [](const QString &name) { return name == MTXRemoveFileArg ? QString() : name; };
    Parameters << FileArg(file);
    if (NoLanguageIETF())
        Parameters << QStringLiteral("--disable-language-ietf");
    if (!chaptersFile.isEmpty())
        Parameters << QStringLiteral("--chapters") << fileArg(chaptersFile);
    if (!tagsFile.isEmpty())
        Parameters << QStringLiteral("--tags") << QStringLiteral("all:") + fileArg(tagsFile);
    for (const TMTXAttachment &a : attachments)
        AddAttachmentArgs(Parameters, a);
    return RunGuardedPropEdit(mtSaveTags, file, QFileInfo(chaptersFile).size() + QFileInfo(tagsFile).size());
}

bool TMTX::RunGuardedPropEdit(TMTXTask task, const QString &file, qint64 newBytes)
{
    // What mkvpropedit may change is kept in memory first: a run that fails half-way (a full
    // disk, the tool killed) leaves a file without its chapters and tags, which is then put
    // back. A file whose layout cannot be kept is written unguarded only when the caller's
    // question allows it; a caller without a question does not write it.
    // What was asked about is what is written into: a file saved, made or rewritten by another
    // program since is left as it is.
    // Without a question's view, the file as it is before anything is kept of it: a question
    // below must not let another program's save made while it shows be written into.
    const TSaveOver over = WriteOver.Given ? WriteOver : TSaveOver::AsNow(file);
    const auto changedMeanwhile = [&] {
        if (FileIdentityOf(file) == over.Read)
            return false;
        ErrorType = metNone;
        ErrorText = OwnText(QStringLiteral("\"%1\" was changed by another program meanwhile; it was not written.")).arg(file);
        Declined = true;
        return true;
    };
    if (changedMeanwhile())
        return false;
    TMatroskaSnapshot snapshot;
    QString notKept;
    // A file that is no Matroska file is refused by mkvpropedit itself: nothing to ask.
    if (!snapshot.Take(file, notKept) && QFileInfo(file).isFile() && !snapshot.NoMatroska()) {
        if (!ConfirmUnguarded) {
            ErrorType = metNone;
            ErrorText = OwnText(QStringLiteral("Not saved: nothing of the file could be kept to put it back if writing fails (%1).")).arg(notKept);
            Declined = true;
            return false;
        }
        if (!ConfirmUnguarded(file, notKept)) {
            ErrorType = metNone;
            ErrorText = OwnText(QStringLiteral("Not saved: writing without a way to put the file back was declined."));
            Declined = true;
            return false;
        }
        // The last question: what it showed may have been replaced meanwhile.
        if (changedMeanwhile())
            return false;
    }
    const std::optional<TFileIdentity> before = snapshot.Taken() ? std::nullopt : FileIdentityOf(file);
    if (!RunPropEdit(task, TPropEditPass())) { // not started: the file was not touched
        snapshot.Discard();
        if (m_argumentsNotWritten)
            return HandOverFailed(m_tempDir ? m_tempDir->path() : QDir::tempPath(), 0, true);
        return false;
    }
    // Written, or changed and maybe put back: the tabs that show the file compare what they read.
    struct TTell
    {
        const QString &File;
        ~TTell() { TellFileWritten(File); }
    } tell{file};
    const int code = ExitCode();
    if (code == 0) {
        snapshot.Discard();
        return true;
    }
    ErrorType = metPropEditError;
    // The tool's own words first; a run that was killed or said nothing gets ours.
    QString why;
    if (code < 0)
        why = OwnText(QStringLiteral("mkvpropedit was ended before it finished."));
    else if (Output.trimmed().isEmpty())
        why = OwnText(QStringLiteral("mkvpropedit ended with exit code %1.")).arg(code);
    const QString said = Output.trimmed();
    QString message = said.isEmpty() ? why : why.isEmpty() ? Output : said + QStringLiteral("\n\n") + why;
    auto add = [&message](const QString &text) {
        message = message.trimmed();
        message += (message.isEmpty() ? QString() : QStringLiteral("\n\n")) + text;
    };
    QString verdict;
    bool changed = true; // by the run, before any repair
    if (snapshot.Taken()) {
        QString repairError;
        // Where the file went meanwhile (another program moved, removed or replaced it) is
        // asked before anything is put back: only the file taken is written, wherever it is.
        const QString went = snapshot.WhereaboutsText();
        auto there = [&went](const QString &said) { return went.isEmpty() ? said : went + QLatin1Char(' ') + said; };
        if (snapshot.Whereabouts() == TMatroskaSnapshot::Gone) {
            // Its bytes are gone with it; another file that has its name now is not touched.
            changed = false;
            verdict = went;
            snapshot.Discard();
        } else if (snapshot.Unchanged()) {
            changed = false;
            verdict = there(OwnText(QStringLiteral("The file is unchanged.")));
            snapshot.Discard();
        } else if (snapshot.Restore(repairError)) {
            verdict = !went.isEmpty() ? there(task == mtEditSegmentInfo ? OwnText(QStringLiteral("Its previous segment information was put back there."))
                                                                        : OwnText(QStringLiteral("Its previous chapters and tags were put back there.")))
                      : task == mtEditSegmentInfo
                          ? OwnText(QStringLiteral("The file is unchanged: its previous segment information was put back."))
                          : OwnText(QStringLiteral("The file is unchanged: its previous chapters and tags were put back."));
            snapshot.Discard();
        } else if (!snapshot.KeptCopy().isEmpty()) {
            verdict = OwnText(QStringLiteral("The previous chapters and tags could not be put back into the file (%1). A copy of the parts of the file that hold them is kept in \"%2\"."))
                          .arg(repairError, snapshot.KeptCopy());
        } else {
            verdict = OwnText(QStringLiteral("The previous chapters and tags could not be put back into the file (%1), and no copy of them could be kept (%2)."))
                          .arg(repairError, snapshot.CopyError());
        }
    } else if (before) {
        changed = FileIdentityOf(file) != before;
        verdict = changed ? OwnText(QStringLiteral("The file was changed and could not be put back: nothing of it could be kept before writing (%1)."))
                                .arg(notKept)
                          : OwnText(QStringLiteral("The file is unchanged."));
    }
    // mkvpropedit names no cause for a full disk ("an unknown error"): the room left says it,
    // for a run that got as far as writing.
    if (changed && QFileInfo(file).isFile()) {
        const qint64 free = tooLittleRoom(QFileInfo(file).absolutePath(), newBytes);
        if (free >= 0)
            add(fullDiskText(file, free));
    }
    if (!verdict.isEmpty())
        add(verdict);
    ErrorText = message;
    return false;
}

bool TMTX::HandOverFailed(const QString &folder, qint64 bytes, bool temporaryFolder)
{
    ErrorType = metPropEditError;
    ErrorText = handOverFailureText(InputFile, folder, bytes, ErrorText, temporaryFolder);
    return false;
}

QString TMTX::WriteHandOver(const QString &matroskaFile, const QString &name, const QString &keptPath,
                            const std::function<void(const QString &path, QString &errorText)> &write)
{
    InputFile = matroskaFile;
    ErrorText.clear();
    ErrorType = metNone;
    const bool temporary = keptPath.isEmpty();
    if (temporary && !PrepareTempDir(QString())) {
        HandOverFailed(QDir::tempPath(), 0, true);
        return {};
    }
    const QString path = temporary ? m_tempDir->filePath(name) : keptPath;
    write(path, ErrorText);
    if (ErrorText.isEmpty())
        return path;
    HandOverFailed(QFileInfo(path).absolutePath(), 0, temporary);
    return {};
}

bool TMTX::SaveChapsTagsList(const QString &file, const QString &chaptersFile,
                             const QString &tagsFile, const TMTXAttachment &attachment)
{
    return SaveChapsTags(file, chaptersFile, tagsFile, TMTXAttachments{attachment});
}

bool TMTX::SaveChapsTagsXml(const QString &file, const std::optional<QByteArray> &chaptersXml,
                            const std::optional<QByteArray> &tagsXml,
                            const TMTXAttachments &attachments)
{
    if (!BeginCall(file, MKVpropeditFound(), metNoPropEditExe))
        return false;
    const qint64 bytes = chaptersXml.value_or(QByteArray()).size() + tagsXml.value_or(QByteArray()).size();
    if (!PrepareTempDir(QString()))
        return HandOverFailed(QDir::tempPath(), bytes, true);
    auto place = [&](const std::optional<QByteArray> &xml, const QString &name, QString &arg) {
        if (!xml)
            return true;
        if (xml->isEmpty()) {
            arg = MTXRemoveFileArg;
            return true;
        }
        arg = m_tempDir->filePath(name);
        return SaveTextFileBytes(arg, *xml, ErrorText);
    };
    QString chapsArg, tagsArg;
    if (!place(chaptersXml, QStringLiteral("chapters.xml"), chapsArg)
        || !place(tagsXml, QStringLiteral("tags.xml"), tagsArg))
        return HandOverFailed(m_tempDir->path(), bytes, true);
    return SaveChapsTags(file, chapsArg, tagsArg, attachments);
}

bool TMTX::SaveChapsTagsTrees(const QString &file, TMkChapters *chapters, TMkTags *tags,
                              const TMTXAttachments &attachments)
{
    std::optional<QByteArray> chaptersXml, tagsXml;
    QString text;
    if (chapters) {
        if (!SaveChaptersXmlText(*chapters, text)) {
            InputFile = file;
            ErrorText = text;
            ErrorType = metException;
            return false;
        }
        chaptersXml = text.toUtf8();
    }
    if (tags) {
        if (!SaveTagsXmlText(tags, text)) {
            InputFile = file;
            ErrorText = text;
            ErrorType = metException;
            return false;
        }
        tagsXml = text.toUtf8();
    }
    return SaveChapsTagsXml(file, chaptersXml, tagsXml, attachments);
}

bool TMTX::TrackStatsTags(const QString &file, bool del)
{
    if (!BeginCall(file, MKVpropeditFound(), metNoPropEditExe))
        return false;
    Parameters << FileArg(file)
               << (del ? QStringLiteral("--delete-track-statistics-tags")
                       : QStringLiteral("--add-track-statistics-tags"));
    // Adding is waited for as well, so that its real outcome is reported.
    return RunGuardedPropEdit(del ? mtSaveTags : mtAddTrackStatsTags, file, 0);
}

bool TMTX::EditSegmentInfo(const QString &file, const QStringList &edits)
{
    if (!BeginCall(file, MKVpropeditFound(), metNoPropEditExe))
        return false;
    Parameters << FileArg(file) << edits;
    return RunGuardedPropEdit(mtEditSegmentInfo, file, 0);
}

bool TMTX::MuxFromOptionsFile(const QString &optionsFile, bool guiMode)
{
    ErrorText.clear();
    ErrorType = metNone;
    if (guiMode)
        Parameters << QStringLiteral("--gui-mode");
    Parameters << QLatin1Char('@') + optionsFile;
    return RunTask(mtMKVmux, mtoMerge);
}

int TMTX::WaitMux(const std::function<void(const QString &)> &onPiece)
{
    QByteArray bytes;
    // One decoder for the whole run: a character split between two reads stays whole.
    QStringDecoder decoder(QStringConverter::Utf8);
    ReadToEnd(bytes, [&](const QByteArray &piece) {
        const QString text = decoder.decode(piece);
        Output += text;
        if (onPiece)
            onPiece(text);
    });
    return EndRun(bytes);
}

int TMTX::MuxAside(const QString &optionsFile, const std::function<void(const QString &)> &onPiece)
{
    MuxNamed.clear();
    if (!BeginCall(optionsFile, MKVmergeFound(), metNoMergeExe)) {
        ErrorText = LangDialogText(63) + QStringLiteral(" mkvmerge");
        return -1;
    }
    // The options as written (the scripts beside them run them as they are), with the output
    // aside and the GUI mode that marks mkvmerge's words.
    QByteArray bytes;
    QString error;
    json items;
    if (!ReadFileBytes(optionsFile, bytes, error)) {
        ErrorText = error;
        ErrorType = metMergeError;
        return -1;
    }
    items = json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    const bool texts = items.is_array() && std::all_of(items.begin(), items.end(), [](const json &i) { return i.is_string(); });
    if (!texts) {
        ErrorText = OwnText(QStringLiteral("The options file \"%1\" is no list of mkvmerge's arguments.")).arg(optionsFile);
        ErrorType = metMergeError;
        return -1;
    }
    std::unique_ptr<TMkvMergeAside> aside;
    for (size_t i = 0; i + 1 < items.size(); ++i) {
        if (items[i].get<std::string>() != "--output")
            continue;
        aside = std::make_unique<TMkvMergeAside>(QString::fromStdString(items[i + 1].get<std::string>()));
        if (!aside->Prepare()) {
            ErrorText = aside->Fail(aside->Why());
            ErrorType = metMergeError;
            return -1;
        }
        // The output replaces only what a question about it saw.
        if (WriteOver.Given)
            aside->ReplaceOnly(WriteOver);
        items[i + 1] = aside->Output().toStdString();
        break;
    }
    items.insert(items.begin(), "--gui-mode");
    const auto fail = [&](const QString &why) {
        ErrorText = aside ? aside->Fail(why) : why;
        if (ErrorType == metNone)
            ErrorType = metMergeError;
    };
    if (!PrepareTempDir(QString())) {
        fail(ErrorText);
        return -1;
    }
    const QString options = m_tempDir->filePath(QStringLiteral("options.json"));
    if (!SaveTextFileBytes(options, QByteArray::fromStdString(items.dump(-1, ' ', false, json::error_handler_t::replace)), error)) {
        const QString full = fullDiskTextFor(optionsFile, m_tempDir->path(), 0, true);
        fail(full.isEmpty() ? error : full);
        return -1;
    }
    Parameters = QStringList{QLatin1Char('@') + options};
    if (!RunTask(mtMKVmux, mtoMerge)) {
        fail(SystemErrorText(ErrorText.trimmed()));
        return -1;
    }
    const int code = WaitMux(onPiece);
    if (WasCancelled()) {
        if (aside)
            aside->Discard();
        ErrorText = LangDialogText(132);
        if (aside && !aside->LeftOver().isEmpty())
            ErrorText += QStringLiteral("\n\n") + aside->Fail(QString());
        return -1;
    }
    if (code < 0 || code >= 2) {
        fail(MKVmergeFailureText(Output, code, QString()));
        return code < 0 ? -1 : code;
    }
    if (aside && !aside->Commit()) {
        MuxNamed = aside->Named();
        fail(aside->Why());
        return 2;
    }
    if (aside)
        MuxNamed = aside->Named();
    // An exit code without its file (mkvmerge ends well and writes nothing for a range without a
    // key frame) is no success.
    if (aside && MuxNamed.isEmpty()) {
        fail(OwnText(QStringLiteral("mkvmerge ended without an error but wrote no file.")));
        return 2;
    }
    return code;
}

bool TMTX::SplitMainVideo(const QString &source, const QString &output, const QString &segmentUID)
{
    if (!BeginCall(source, MKVmergeFound(), metNoMergeExe))
        return false;
    // mkvmerge writes aside, beside the file it is to replace (a link is followed to its file),
    // and the new file takes the name only when whole and only over the file that was there
    // when the run began: a run that fails leaves that file as it was.
    TMkvMergeAside aside(output);
    QString why;
    bool outputDiskSaid = false;
    if (!aside.Prepare()) {
        why = aside.Why();
        outputDiskSaid = true;
    } else {
        // The output replaces only what a question about it saw.
        if (WriteOver.Given)
            aside.ReplaceOnly(WriteOver);
        // Its words in the user's language, read as UTF-8; its GUI mode marks the errors.
        Parameters << QStringLiteral("--ui-language") << MTXWindowUILanguage()
                   << QStringLiteral("--output-charset") << QStringLiteral("UTF-8")
                   << QStringLiteral("--gui-mode") << QStringLiteral("--split") << QStringLiteral("parts:00:00:00.000-00:00:00.001")
                   << QStringLiteral("--output") << aside.Output() << QStringLiteral("--no-chapters")
                   << QStringLiteral("--no-global-tags") << QStringLiteral("--no-attachments")
                   << QStringLiteral("--disable-track-statistics-tags");
        if (output.endsWith(QStringLiteral(".webm"), Qt::CaseInsensitive))
            Parameters << QStringLiteral("--webm");
        if (!segmentUID.isEmpty())
            Parameters << QStringLiteral("--segment-uid") << segmentUID;
        if (NoLanguageIETF())
            Parameters << QStringLiteral("--disable-language-ietf");
        Parameters << FileArg(source);
        const bool ran = RunMerge(mtSplitMainVideo) && !WasCancelled();
        if (!ran && m_argumentsNotWritten) {
            // Its arguments could not be written into a temporary folder: mkvmerge did not run.
            const QString temp = m_tempDir ? m_tempDir->path() : QDir::tempPath();
            why = fullDiskTextFor(output, temp, 0, true);
            outputDiskSaid = !why.isEmpty() && sameDisk(temp, QFileInfo(output).absolutePath());
            if (why.isEmpty())
                why = SystemErrorText(ErrorText.trimmed());
        } else if (!ran) {
            why = MKVmergeFailureText(Output, ExitCode(), ErrorText);
        } else if (aside.Commit()) {
            return true; // mkvmerge's warnings, if any, stay in ErrorText
        } else if (aside.ChangedMeanwhile()) {
            why = OwnText(QStringLiteral("\"%1\" was changed while the main play file was made; it is kept as it is now.")).arg(output);
        } else {
            why = aside.Why();
        }
    }
    // The room left says a full disk, before what is aside gives its room back.
    if (!outputDiskSaid) {
        const QString full = aside.FullDiskText();
        if (!full.isEmpty())
            why += QStringLiteral("\n\n") + full;
    }
    aside.Discard();
    if (ErrorType == metNone)
        ErrorType = metMergeError;
    ErrorText = mainFileNotMadeText(output, why, aside.OutputExisted() && !aside.ChangedMeanwhile(), aside.LeftOver());
    return false;
}

bool TMTX::MP4ToMKVChaps(const QString &mp4File, const QString &outputFile)
{
    if (!BeginCall(mp4File, MKVmergeFound(), metNoMergeExe))
        return false;
    Parameters << QStringLiteral("--output") << outputFile;
    if (NoLanguageIETF())
        Parameters << QStringLiteral("--disable-language-ietf");
    Parameters << QStringLiteral("--no-video") << QStringLiteral("--no-audio")
               << QStringLiteral("--no-subtitles") << QStringLiteral("--no-global-tags")
               << QStringLiteral("--no-attachments") << QStringLiteral("--disable-track-statistics-tags")
               << FileArg(mp4File);
    return RunMerge(mtMP4ToMKVChaps);
}

bool TMTX::MP4ToMKVChapsTemp(const QString &mp4File)
{
    InputFile = mp4File;
    if (!PrepareTempDir(QString())) {
        ErrorType = metException;
        return false;
    }
    TempMKVFile = m_tempDir->filePath(QStringLiteral("mp4.mks"));
    return MP4ToMKVChaps(mp4File, TempMKVFile);
}
