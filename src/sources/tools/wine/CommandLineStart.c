/* CommandLineStart.exe: runs one Windows program under Wine with a command line given verbatim.
 *
 * Wine builds a program's command line from its Unix arguments and escapes every double quote
 * in them (\"), so a tool whose syntax wants quotes inside an argument ("a"+"b", -log="x",
 * "a","b") cannot be given them directly. This program gets the whole command line as its one
 * argument (Wine's escaping round-trips through CommandLineToArgvW) and hands it to
 * CreateProcessW unchanged. The child shares the standard handles, its exit code becomes ours,
 * and a job object ends it when we are killed.
 *
 * Built with Debian's mingw-w64 by build.sh beside this file; the .exe is checked in. */
#include <windows.h>
#include <shellapi.h>
#include <stdio.h>

int wmain(void)
{
    int argc = 0;
    LPWSTR *argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc != 2) {
        fwprintf(stderr, L"CommandLineStart: expects the command line as its one argument\n");
        return 125;
    }
    /* Killing this process (the cancel of a run) closes the job and ends the tool too. */
    HANDLE job = CreateJobObjectW(NULL, NULL);
    if (job) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits;
        ZeroMemory(&limits, sizeof limits);
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    }
    STARTUPINFOW si;
    ZeroMemory(&si, sizeof si);
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION pi;
    if (!CreateProcessW(NULL, argv[1], NULL, NULL, TRUE, CREATE_SUSPENDED, NULL, NULL, &si, &pi)) {
        fwprintf(stderr, L"CommandLineStart: cannot start %ls (Windows error %lu)\n", argv[1], GetLastError());
        return 126;
    }
    if (job)
        AssignProcessToJobObject(job, pi.hProcess);
    ResumeThread(pi.hThread);
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    return (int)code;
}
