/*
 * Runs a program as a child process and returns its exit status with everything it wrote to stdout
 * and stderr. RunQuorvel and RunShell each build an argument list that begins with the program's
 * path and pass it to Run, which has one body for Windows and one for POSIX. Run points the
 * child's outputs at two files in a temporary folder, so a child that writes a lot cannot stall on
 * a full pipe. It reads the files only after the child has ended, and before its local TempDir
 * goes out of scope.
 */
#include "tests/cli/process.hpp"

#include <cstdlib>
#include <stdexcept>

#include "tests/support/map_builder.hpp"
#include "tests/support/temp_files.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
// POSIX asks the program to declare this variable itself. Run passes it on, so the child gets the
// test's own environment.
extern char** environ;
#endif

namespace Quorvel {
namespace testing {

namespace {

// Built from the byte range, not from a C string, so a zero byte in the output does not end the
// text.
std::string Contents(const std::string& path) {
  Bytes bytes = ReadFile(path);
  return std::string(bytes.begin(), bytes.end());
}

#ifdef _WIN32

std::wstring Widen(const std::string& text) {
  // MultiByteToWideChar treats a length of 0 as an error, so empty text has to return before it.
  if (text.empty()) return {};
  int length =
      ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  // The first call only measures; the second fills exactly this many characters. As the size is
  // passed, no terminator is counted.
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                        length);
  return wide;
}

// Quotes one argument as the C runtime splits a command line.
std::wstring Quoted(const std::wstring& arg) {
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    // A backslash is held back and counted, since how it must be written depends on the character
    // after the run.
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Before a quote, n backslashes become 2n + 1, the last one escaping the quote: one backslash
    // and a quote are written as three and a quote. Before other characters they stay as they are.
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted.push_back(c);
  }
  // The closing quote comes next, so trailing backslashes are doubled; otherwise the last would
  // escape it and join this argument to the next.
  quoted.append(backslashes * 2, L'\\');
  quoted.push_back(L'"');
  return quoted;
}

HANDLE Inheritable(const std::string& path, DWORD access, DWORD disposition) {
  // TRUE makes the handle inheritable, which a handle is not by default; the child could not use
  // it as a standard stream otherwise.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return ::CreateFileW(Widen(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

ProcessResult Run(const std::vector<std::string>& argv) {
  TempDir dir;
  std::string outPath = dir.File("stdout");
  std::string errPath = dir.File("stderr");
  std::wstring commandLine;
  for (const std::string& arg : argv)
    commandLine += (commandLine.empty() ? L"" : L" ") + Quoted(Widen(arg));

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = Inheritable("NUL", GENERIC_READ, OPEN_EXISTING);
  startup.hStdOutput = Inheritable(outPath, GENERIC_WRITE, CREATE_ALWAYS);
  startup.hStdError = Inheritable(errPath, GENERIC_WRITE, CREATE_ALWAYS);
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into the command line, so it gets the string's own buffer. The TRUE
  // lets the child inherit the three handles.
  BOOL started = ::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                  nullptr, &startup, &process);
  ::CloseHandle(startup.hStdInput);
  ::CloseHandle(startup.hStdOutput);
  ::CloseHandle(startup.hStdError);
  // Thrown only after the handles are closed, so a failed start leaves none open.
  if (!started) throw std::runtime_error("cannot start " + argv[0]);
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  ::GetExitCodeProcess(process.hProcess, &status);
  ::CloseHandle(process.hProcess);
  ::CloseHandle(process.hThread);
  return {static_cast<int>(status), Contents(outPath), Contents(errPath)};
}

#else

ProcessResult Run(const std::vector<std::string>& argv) {
  TempDir dir;
  std::string outPath = dir.File("stdout");
  std::string errPath = dir.File("stderr");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // These actions take place in the child, so the test's own descriptors stay untouched. Reading
  // stdin gives end of file at once.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);

  std::vector<char*> args;
  // The pointers borrow argv's strings, which must live until the spawn call; the list ends with
  // the null that exec needs.
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  // Set in the test process itself, before the spawn, so that it is part of the environ handed
  // over and a RunShell command can use it.
  setenv("QUORVEL", QUORVEL_CLI_PATH, 1);
  pid_t pid = 0;
  // posix_spawn does not search PATH, so args[0] must be a path, and it returns the error number
  // instead of setting errno.
  int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot start " + argv[0]);
  int status = 0;
  // A wait interrupted by a signal returns -1 with the child still running, so it is repeated.
  while (waitpid(pid, &status, 0) < 0) {
  }
  // WEXITSTATUS has a meaning only after a normal exit, so WIFEXITED is asked first.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Contents(outPath), Contents(errPath)};
}

#endif

}  // namespace

ProcessResult RunQuorvel(const std::vector<std::string>& args) {
  std::vector<std::string> argv{QUORVEL_CLI_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  return Run(argv);
}

#ifndef _WIN32
ProcessResult RunShell(const std::string& commandLine) {
  return Run({"/bin/bash", "-c", commandLine});
}
#endif

}  // namespace testing
}  // namespace Quorvel
