// faketool: behaves as scripted for the name it was started under.
//
// Started as <dir>/<name>, it appends its arguments as one JSON array per line to
// $FAKETOOL_LOG or <dir>/<name>.log (a name beginning with "mkv" first expands "@FILE" options
// files, as MKVToolNix does), then runs <dir>/<name>.script ($FAKETOOL_SCRIPT overrides);
// without a script it exits with 0. Script lines (texts take \n \r \t \b \\ escapes):
//   out TEXT          TEXT and a line feed to standard output
//   raw TEXT          TEXT alone to standard output
//   err TEXT          TEXT and a line feed to standard error
//   sleep MS          pause
//   write TARGET TEXT write TEXT into a file; TARGET is arg:N (the N-th argument, from 0;
//                     negative N counts from the end, -1 the last), after:OPTION (the argument
//                     after OPTION) or a path; the first two may go on with "/NAME", a file in
//                     the folder that argument names, or end with "@.EXT", the argument
//                     with its extension replaced by .EXT
//   copy TARGET PATH  copy the file PATH to TARGET
//   mkdir TARGET      make a folder (and its parents)
//   ifarg A LINE      run LINE only when one argument equals A
//   ifnoarg A LINE    run LINE only when no argument equals A
//   exit CODE         end with CODE
//   hang              sleep until killed
//   waitfor PATH      sleep until PATH exists (a gate the test opens)
//   exec PROGRAM      become PROGRAM with the arguments as given (a real tool behind a gate)
//   # ...             comment
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

std::string unescape(const std::string &s)
{
    std::string r;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            const char c = s[++i];
            r += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c == 'b' ? '\b' : c;
        } else
            r += s[i];
    }
    return r;
}

std::string resolveTarget(const std::string &target, const std::vector<std::string> &args)
{
    const bool byIndex = target.rfind("arg:", 0) == 0;
    const bool byOption = target.rfind("after:", 0) == 0;
    if (!byIndex && !byOption)
        return target;
    const size_t start = byIndex ? 4 : 6;
    const size_t at = target.find('@', start);
    const std::string spec = target.substr(0, at);
    const std::string ext = at == std::string::npos ? std::string() : target.substr(at + 1);
    const size_t slash = spec.find('/', start);
    const std::string key = spec.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    const std::string suffix = slash == std::string::npos ? std::string() : spec.substr(slash);
    std::string value;
    if (byIndex) {
        const long n = std::stol(key);
        const long i = n < 0 ? long(args.size()) + n : n;
        if (i >= 0 && i < long(args.size()))
            value = args[size_t(i)];
    } else {
        for (size_t i = 0; i + 1 < args.size(); ++i)
            if (args[i] == key) {
                value = args[i + 1];
                break;
            }
    }
    if (value.empty())
        return std::string();
    value += suffix;
    if (!ext.empty()) {
        const size_t dot = value.rfind('.');
        if (dot != std::string::npos && value.find('/', dot) == std::string::npos)
            value.erase(dot);
        value += ext;
    }
    return value;
}

bool hasArg(const std::vector<std::string> &args, const std::string &a)
{
    for (const std::string &x : args)
        if (x == a)
            return true;
    return false;
}

// The MKVToolNix programs read an argument "@FILE" as a JSON options file: an array whose
// texts are the arguments, taken as they stand. The stand-ins do the same, so the log and the
// script see what the real program would.
std::vector<std::string> expandOptionsFiles(const std::vector<std::string> &args)
{
    std::vector<std::string> out;
    for (const std::string &a : args) {
        if (a.size() > 1 && a[0] == '@') {
            std::ifstream in(a.substr(1));
            const nlohmann::json j = in.is_open() ? nlohmann::json::parse(in, nullptr, false) : nlohmann::json();
            if (j.is_array()) {
                for (const auto &e : j)
                    out.push_back(e.is_string() ? e.get<std::string>() : e.dump());
                continue;
            }
        }
        out.push_back(a);
    }
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    const std::string self = argv[0];
    const size_t slash = self.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : self.substr(0, slash);
    const std::string name = slash == std::string::npos ? self : self.substr(slash + 1);
    std::vector<std::string> args(argv + 1, argv + argc);
    if (name.rfind("mkv", 0) == 0)
        args = expandOptionsFiles(args);

    const char *logEnv = std::getenv("FAKETOOL_LOG");
    const std::string logPath = logEnv ? logEnv : dir + "/" + name + ".log";
    {
        std::ofstream log(logPath, std::ios::app);
        log << nlohmann::json(args).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    }

    const char *scriptEnv = std::getenv("FAKETOOL_SCRIPT");
    std::ifstream script(scriptEnv ? scriptEnv : dir + "/" + name + ".script");
    if (!script)
        return 0;
    std::string line;
    while (std::getline(script, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Conditions peel off until the command itself is left.
        for (;;) {
            const bool ifArg = line.rfind("ifarg ", 0) == 0;
            const bool ifNoArg = line.rfind("ifnoarg ", 0) == 0;
            if (!ifArg && !ifNoArg)
                break;
            const std::string rest = line.substr(ifArg ? 6 : 8);
            const size_t sp = rest.find(' ');
            const std::string a = unescape(rest.substr(0, sp));
            line = sp == std::string::npos ? std::string() : rest.substr(sp + 1);
            if (hasArg(args, a) != ifArg)
                line.clear();
        }
        if (line.empty() || line[0] == '#')
            continue;
        const size_t sp = line.find(' ');
        const std::string cmd = line.substr(0, sp);
        const std::string rest = sp == std::string::npos ? std::string() : line.substr(sp + 1);
        if (cmd == "out" || cmd == "raw") {
            const std::string t = unescape(rest) + (cmd == "out" ? "\n" : "");
            std::fwrite(t.data(), 1, t.size(), stdout);
            std::fflush(stdout);
        } else if (cmd == "err") {
            const std::string t = unescape(rest) + "\n";
            std::fwrite(t.data(), 1, t.size(), stderr);
            std::fflush(stderr);
        } else if (cmd == "sleep") {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::stol(rest)));
        } else if (cmd == "mkdir") {
            const std::string target = resolveTarget(rest, args);
            std::error_code ec;
            if (!target.empty())
                std::filesystem::create_directories(target, ec);
        } else if (cmd == "write" || cmd == "copy") {
            const size_t sp2 = rest.find(' ');
            const std::string target = resolveTarget(rest.substr(0, sp2), args);
            const std::string value = sp2 == std::string::npos ? std::string() : rest.substr(sp2 + 1);
            std::string content;
            if (cmd == "copy") {
                std::ifstream in(value, std::ios::binary);
                std::ostringstream ss;
                ss << in.rdbuf();
                content = ss.str();
            } else
                content = unescape(value);
            if (target.empty())
                continue;
            std::ofstream f(target, std::ios::binary);
            f << content;
        } else if (cmd == "exit") {
            return std::atoi(rest.c_str());
        } else if (cmd == "waitfor") {
            while (!std::filesystem::exists(unescape(rest)))
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } else if (cmd == "exec") {
            const std::string program = unescape(rest);
            std::vector<char *> argvOut;
            argvOut.push_back(const_cast<char *>(program.c_str()));
            for (int i = 1; i < argc; ++i)
                argvOut.push_back(argv[i]);
            argvOut.push_back(nullptr);
            std::fflush(nullptr);
            ::execv(program.c_str(), argvOut.data());
            std::perror("exec");
            return 127;
        } else if (cmd == "hang") {
            for (;;)
                std::this_thread::sleep_for(std::chrono::seconds(1));
        }
    }
    return 0;
}
