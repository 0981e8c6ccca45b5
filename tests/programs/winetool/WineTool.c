/* WineTool.exe: a Windows stand-in for eac3to, PgcDemux and DGIndexNV, run under Wine by the
 * tests labelled "wine". Copied as <dir>\<name> it appends one JSON line per run to
 * <dir>\<name>.cmdline: {"cmdline": GetCommandLineW(), "args": its CommandLineToArgvW parse
 * without the program}, then plays the script <dir>\<name>.script with the commands of
 * tests/programs/faketool (out, raw, err, sleep, write, copy, mkdir, ifarg, ifnoarg, exit, hang,
 * waitfor). Targets arg:N, after:OPTION, "/NAME" and "@.EXT" work as there; a path in the script
 * that starts with "/" is a Unix path and is opened through Wine's Z: drive.
 *
 * Built with Debian's mingw-w64 by build.sh beside this file; the .exe is checked in. */
#include <windows.h>
#include <shellapi.h>
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

static int g_argc;
static LPWSTR *g_argv; /* from 1 on: the arguments */

static char *utf8(const wchar_t *w)
{
    int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, NULL, 0, NULL, NULL);
    char *s = malloc(n > 0 ? n : 1);
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, w, -1, s, n, NULL, NULL);
    else
        s[0] = 0;
    return s;
}

static wchar_t *wide(const char *s)
{
    int n = MultiByteToWideChar(CP_UTF8, 0, s, -1, NULL, 0);
    wchar_t *w = malloc(sizeof(wchar_t) * (n > 0 ? n : 1));
    if (n > 0)
        MultiByteToWideChar(CP_UTF8, 0, s, -1, w, n);
    else
        w[0] = 0;
    return w;
}

static void json_string(FILE *f, const wchar_t *w)
{
    char *s = utf8(w);
    fputc('"', f);
    for (const unsigned char *p = (const unsigned char *)s; *p; ++p) {
        if (*p == '"' || *p == '\\')
            fprintf(f, "\\%c", *p);
        else if (*p < 0x20)
            fprintf(f, "\\u%04x", *p);
        else
            fputc(*p, f);
    }
    fputc('"', f);
    free(s);
}

/* Unescapes \n \r \t \b \\ in place; returns the length (the text may hold NUL-free bytes only). */
static size_t unescape(char *s)
{
    char *o = s;
    for (char *p = s; *p; ++p) {
        if (*p == '\\' && p[1]) {
            char c = *++p;
            *o++ = c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c == 'b' ? '\b' : c;
        } else
            *o++ = *p;
    }
    *o = 0;
    return (size_t)(o - s);
}

/* A path of the script in Windows form: "/a/b" -> "Z:\a\b". */
static wchar_t *script_path(const char *s)
{
    wchar_t *w = wide(s);
    if (w[0] != L'/')
        return w;
    size_t n = wcslen(w);
    wchar_t *r = malloc(sizeof(wchar_t) * (n + 3));
    r[0] = L'Z';
    r[1] = L':';
    for (size_t i = 0; i <= n; ++i)
        r[i + 2] = w[i] == L'/' ? L'\\' : w[i];
    free(w);
    return r;
}

static int has_arg(const char *a)
{
    wchar_t *w = wide(a);
    int found = 0;
    for (int i = 1; i < g_argc && !found; ++i)
        found = wcscmp(g_argv[i], w) == 0;
    free(w);
    return found;
}

/* arg:N[/NAME][@.EXT], after:OPTION[/NAME][@.EXT] or a path; NULL when the argument is missing. */
static wchar_t *resolve_target(const char *target)
{
    int by_index = strncmp(target, "arg:", 4) == 0, by_option = strncmp(target, "after:", 6) == 0;
    if (!by_index && !by_option)
        return script_path(target);
    const char *start = target + (by_index ? 4 : 6);
    char spec[4096];
    snprintf(spec, sizeof spec, "%s", start);
    char *ext = strchr(spec, '@');
    if (ext)
        *ext++ = 0;
    char *suffix = strchr(spec, '/');
    if (suffix)
        *suffix++ = 0;
    const wchar_t *value = NULL;
    if (by_index) {
        int n = atoi(spec), i = n < 0 ? g_argc - 1 + n : n;
        if (i >= 0 && i < g_argc - 1)
            value = g_argv[i + 1];
    } else {
        wchar_t *key = wide(spec);
        for (int i = 1; i + 1 < g_argc; ++i)
            if (wcscmp(g_argv[i], key) == 0) {
                value = g_argv[i + 1];
                break;
            }
        free(key);
    }
    if (!value || !*value)
        return NULL;
    wchar_t *wsuffix = suffix ? wide(suffix) : NULL;
    wchar_t *wext = ext ? wide(ext) : NULL;
    size_t n = wcslen(value) + (wsuffix ? wcslen(wsuffix) + 1 : 0) + (wext ? wcslen(wext) : 0) + 1;
    wchar_t *r = malloc(sizeof(wchar_t) * n);
    wcscpy(r, value);
    if (wsuffix) {
        wcscat(r, L"\\");
        for (wchar_t *p = wsuffix; *p; ++p)
            if (*p == L'/')
                *p = L'\\';
        wcscat(r, wsuffix);
    }
    if (wext) {
        wchar_t *dot = wcsrchr(r, L'.');
        if (dot && !wcschr(dot, L'\\'))
            *dot = 0;
        wcscat(r, wext);
    }
    free(wsuffix);
    free(wext);
    return r;
}

/* A file the script names that cannot be read or written is said on stderr: a test that finds
 * a tool's file missing reads why there. */
static void say_failed(const char *what, const wchar_t *path)
{
    char *p = utf8(path);
    fprintf(stderr, "WineTool: cannot %s %s: %s (Windows error %lu)\n", what, p, strerror(errno), GetLastError());
    fflush(stderr);
    free(p);
}

static void write_file(const wchar_t *path, const char *bytes, size_t size)
{
    FILE *f = _wfopen(path, L"wb");
    if (!f) {
        say_failed("write", path);
        return;
    }
    if (fwrite(bytes, 1, size, f) != size)
        say_failed("write", path);
    if (fclose(f) != 0)
        say_failed("close", path);
}

static char *read_file(const wchar_t *path, size_t *size)
{
    *size = 0;
    FILE *f = _wfopen(path, L"rb");
    if (!f)
        return NULL;
    size_t cap = 1 << 16;
    char *buf = malloc(cap);
    size_t n;
    while ((n = fread(buf + *size, 1, cap - *size, f)) > 0) {
        *size += n;
        if (*size == cap)
            buf = realloc(buf, cap *= 2);
    }
    fclose(f);
    return buf;
}

int wmain(void)
{
    g_argv = CommandLineToArgvW(GetCommandLineW(), &g_argc);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);

    wchar_t self[MAX_PATH * 4];
    GetModuleFileNameW(NULL, self, MAX_PATH * 4);
    wchar_t file[MAX_PATH * 4 + 16];

    swprintf(file, sizeof file / sizeof *file, L"%ls.cmdline", self);
    FILE *log = _wfopen(file, L"ab");
    if (log) {
        fputs("{\"cmdline\": ", log);
        json_string(log, GetCommandLineW());
        fputs(", \"args\": [", log);
        for (int i = 1; i < g_argc; ++i) {
            if (i > 1)
                fputs(", ", log);
            json_string(log, g_argv[i]);
        }
        fputs("]}\n", log);
        fclose(log);
    }

    swprintf(file, sizeof file / sizeof *file, L"%ls.script", self);
    size_t size = 0;
    char *script = read_file(file, &size);
    if (!script) {
        if (errno != ENOENT) /* no script: a run that does nothing */
            say_failed("read", file);
        return 0;
    }
    script = realloc(script, size + 1);
    script[size] = 0;
    for (char *line = script, *next; line; line = next) {
        next = strchr(line, '\n');
        if (next)
            *next++ = 0;
        size_t len = strlen(line);
        if (len && line[len - 1] == '\r')
            line[len - 1] = 0;
        /* Conditions peel off until the command itself is left. */
        for (;;) {
            int if_arg = strncmp(line, "ifarg ", 6) == 0, if_no_arg = strncmp(line, "ifnoarg ", 8) == 0;
            if (!if_arg && !if_no_arg)
                break;
            char *a = line + (if_arg ? 6 : 8);
            char *sp = strchr(a, ' ');
            if (sp)
                *sp = 0;
            unescape(a);
            int found = has_arg(a);
            line = sp ? sp + 1 : a + strlen(a);
            if (found != if_arg)
                *line = 0;
        }
        if (!*line || *line == '#')
            continue;
        char *rest = strchr(line, ' ');
        if (rest)
            *rest++ = 0;
        else
            rest = line + strlen(line);
        if (!strcmp(line, "out") || !strcmp(line, "raw") || !strcmp(line, "err")) {
            size_t n = unescape(rest);
            FILE *to = strcmp(line, "err") ? stdout : stderr;
            fwrite(rest, 1, n, to);
            if (strcmp(line, "raw"))
                fputc('\n', to);
            fflush(to);
        } else if (!strcmp(line, "sleep")) {
            Sleep((DWORD)atol(rest));
        } else if (!strcmp(line, "mkdir")) {
            wchar_t *target = resolve_target(rest);
            if (target)
                CreateDirectoryW(target, NULL);
            free(target);
        } else if (!strcmp(line, "write") || !strcmp(line, "copy")) {
            char *value = strchr(rest, ' ');
            if (value)
                *value++ = 0;
            else
                value = rest + strlen(rest);
            wchar_t *target = resolve_target(rest);
            if (!target)
                continue;
            if (!strcmp(line, "copy")) {
                wchar_t *from = script_path(value);
                size_t n = 0;
                char *bytes = read_file(from, &n);
                if (!bytes)
                    say_failed("read", from);
                write_file(target, bytes ? bytes : "", n);
                free(bytes);
                free(from);
            } else {
                size_t n = unescape(value);
                write_file(target, value, n);
            }
            free(target);
        } else if (!strcmp(line, "exit")) {
            return atoi(rest);
        } else if (!strcmp(line, "waitfor")) {
            unescape(rest);
            wchar_t *path = script_path(rest);
            while (GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES)
                Sleep(5);
            free(path);
        } else if (!strcmp(line, "hang")) {
            for (;;)
                Sleep(1000);
        }
    }
    return 0;
}
