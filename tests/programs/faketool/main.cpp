// faketool: behaves as scripted for the name it was started under.
//
// Started as <dir>/<name>, it appends its arguments as one JSON array per line to
// $FAKETOOL_LOG or <dir>/<name>.log, then runs <dir>/<name>.script ($FAKETOOL_SCRIPT overrides);
// without a script it exits with 0. Script lines (texts take \n \r \t \\ escapes):
//   out TEXT          TEXT and a line feed to standard output
//   raw TEXT          TEXT alone to standard output
//   err TEXT          TEXT and a line feed to standard error
//   sleep MS          pause
//   write TARGET TEXT write TEXT into a file; TARGET is arg:N (the N-th argument, from 0),
//                     after:OPTION (the argument after OPTION) or a path
//   copy TARGET PATH  copy the file PATH to TARGET
//   exit CODE         end with CODE
//   hang              sleep until killed
//   # ...             comment
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string unescape(const std::string &s)
{
    std::string r;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            const char c = s[++i];
            r += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
        } else
            r += s[i];
    }
    return r;
}

std::string resolveTarget(const std::string &target, const std::vector<std::string> &args)
{
    if (target.rfind("arg:", 0) == 0) {
        const size_t n = std::stoul(target.substr(4));
        return n < args.size() ? args[n] : std::string();
    }
    if (target.rfind("after:", 0) == 0) {
        const std::string opt = target.substr(6);
        for (size_t i = 0; i + 1 < args.size(); ++i)
            if (args[i] == opt)
                return args[i + 1];
        return std::string();
    }
    return target;
}

} // namespace

int main(int argc, char **argv)
{
    const std::string self = argv[0];
    const size_t slash = self.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : self.substr(0, slash);
    const std::string name = slash == std::string::npos ? self : self.substr(slash + 1);
    std::vector<std::string> args(argv + 1, argv + argc);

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
            std::ofstream f(target, std::ios::binary);
            f << content;
        } else if (cmd == "exit") {
            return std::atoi(rest.c_str());
        } else if (cmd == "hang") {
            for (;;)
                std::this_thread::sleep_for(std::chrono::seconds(1));
        }
    }
    return 0;
}
