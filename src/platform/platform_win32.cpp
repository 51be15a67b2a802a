// The platform on Windows. Texts are ANSI bytes (the system's code page), as GetCommandLineA and
// the file system give them; the program's own wording is UTF-8 and is converted for the boxes.
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "platform/command_line.h"
#include "platform/platform.h"

namespace swf {
namespace {

constexpr DWORD kLockWaitMs = 5000;
constexpr ULONGLONG kReplaceWaitMs = 2000;  // how long a reader may keep the old file open
constexpr DWORD kReplaceRetryMs = 25;

// The error code a failure reports for a Windows error.
int FileCode(DWORD error) {
  switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return 101;
    default:
      return static_cast<int>(error);
  }
}

[[noreturn]] void Fail(DWORD error = GetLastError()) { throw Failure::File(FileCode(error)); }

std::wstring Widen(std::string_view text, UINT code_page) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(code_page, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(code_page, 0, text.data(), size, wide.data(), length);
  return wide;
}

std::string ModuleFileName() {
  std::string buffer(MAX_PATH + 1, '\0');
  for (;;) {
    const DWORD length =
        GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length < buffer.size()) {
      buffer.resize(length);
      return buffer;
    }
    buffer.resize(buffer.size() * 2);
  }
}

DWORD Attributes(const std::string& path) { return GetFileAttributesA(path.c_str()); }

bool IsRegularFile(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { Close(); }
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  void Close() {
    if (valid()) CloseHandle(Release());
  }
  HANDLE Release() {
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return handle;
  }

 private:
  HANDLE handle_;
};

// Writes `content` to a new file beside `target` and returns its name. Throws on failure,
// leaving no file behind.
std::string WriteTempBeside(const std::string& target, const std::string& content) {
  const size_t separator = target.find_last_of("\\/");
  const std::string directory = separator == std::string::npos ? "" : target.substr(0, separator);
  const std::string base = separator == std::string::npos ? target : target.substr(separator + 1);
  const std::string prefix = directory.empty() ? "" : directory + "\\";
  for (unsigned attempt = 0;; ++attempt) {
    const std::string temp = prefix + "~" + base + "." + std::to_string(GetCurrentProcessId()) +
                             "-" + std::to_string(attempt) + ".swfhelper.tmp";
    Handle file(CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
      const DWORD error = GetLastError();
      if (error == ERROR_FILE_EXISTS && attempt < 100) continue;
      Fail(error);
    }
    std::string_view rest = content;
    DWORD error = ERROR_SUCCESS;
    while (!rest.empty() && error == ERROR_SUCCESS) {
      const DWORD chunk = static_cast<DWORD>(std::min<size_t>(rest.size(), 1 << 20));
      DWORD written = 0;
      if (!WriteFile(file.get(), rest.data(), chunk, &written, nullptr)) {
        error = GetLastError();
      } else if (written == 0) {
        error = ERROR_DISK_FULL;
      }
      rest.remove_prefix(written);
    }
    if (error == ERROR_SUCCESS && !FlushFileBuffers(file.get())) error = GetLastError();
    if (error == ERROR_SUCCESS && !CloseHandle(file.Release())) error = GetLastError();
    if (error == ERROR_SUCCESS) return temp;
    file.Close();
    DeleteFileA(temp.c_str());
    Fail(error);
  }
}

// A short name for a path of any length: 64-bit FNV-1a in hexadecimal.
std::string Fingerprint(std::wstring_view text) {
  uint64_t hash = 14695981039346656037ull;
  for (const wchar_t c : text) {
    for (int shift = 0; shift < 16; shift += 8) {
      hash ^= (static_cast<uint64_t>(c) >> shift) & 0xFF;
      hash *= 1099511628211ull;
    }
  }
  std::string hex(16, '0');
  for (int i = 15; i >= 0; --i, hash >>= 4) hex[i] = "0123456789abcdef"[hash & 0xF];
  return hex;
}

// A named mutex owned while the lock is held; Windows abandons it when the holder dies.
class MutexLock : public Platform::Lock {
 public:
  explicit MutexLock(HANDLE mutex) : mutex_(mutex) {}
  ~MutexLock() override {
    ReleaseMutex(mutex_);
    CloseHandle(mutex_);
  }

 private:
  HANDLE mutex_;
};

class Win32Platform : public Platform {
 public:
  Win32Platform() {
    args_.push_back(ModuleFileName());
    for (std::string& argument : SplitCommandLine(GetCommandLineA())) {
      args_.push_back(std::move(argument));
    }
  }

  std::vector<std::string> Arguments() override { return args_; }

  std::string CurrentDirectory() override {
    char buffer[MAX_PATH];
    const DWORD length = GetCurrentDirectoryA(MAX_PATH, buffer);
    if (length == 0) Fail();
    // Longer than the buffer: Windows reports the size it would need.
    if (length >= MAX_PATH) Fail(ERROR_FILENAME_EXCED_RANGE);
    return std::string(buffer, length);
  }

  std::string NativeFileName(const std::string& name) override { return name; }

  std::string TodayText() override {
    const int size =
        GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr, nullptr, 0);
    if (size <= 0) return {};
    std::string text(static_cast<size_t>(size), '\0');
    const int length =
        GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr, text.data(), size);
    text.resize(length > 0 ? static_cast<size_t>(length) - 1 : 0);
    return text;
  }

  // A message box breaks lines at a lone CR, so the text goes in as it is.
  void ShowMessage(const std::string& title, const std::string& text) override {
    MessageBoxW(nullptr, Widen(text, CP_UTF8).c_str(), Widen(title, CP_ACP).c_str(),
                MB_OK | MB_SETFOREGROUND);
  }

  // The wording is UTF-8, the quoted subject (e.g. the text given for a number) ANSI bytes.
  void ShowError(const std::string& title, const Failure& failure) override {
    std::wstring text = Widen(failure.before(), CP_UTF8) + Widen(failure.subject(), CP_ACP) +
                        Widen(failure.after(), CP_UTF8);
    const std::string message = failure.Message();
    if (WithFullStop(message).size() > message.size()) text += L'.';
    MessageBoxW(nullptr, text.c_str(), Widen(title, CP_ACP).c_str(),
                MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
  }

  // No box: the caller (a movie or a batch file) sees exit status 2; a debugger sees this line.
  void ReportUnknownCommand(const std::string& title, const std::string& word) override {
    OutputDebugStringA((title + ": '" + word + "' ist kein Befehl\n").c_str());
  }

  bool FileExists(const std::string& path) override { return IsRegularFile(Attributes(path)); }

  std::string ReadFile(const std::string& path) override {
    Handle file(CreateFileA(path.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file.valid()) Fail();
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size)) Fail();
    std::string content(static_cast<size_t>(size.QuadPart), '\0');
    size_t filled = 0;
    for (;;) {
      if (filled == content.size()) content.resize(content.size() + 4096);
      const DWORD chunk = static_cast<DWORD>(std::min<size_t>(content.size() - filled, 1 << 20));
      DWORD got = 0;
      if (!::ReadFile(file.get(), content.data() + filled, chunk, &got, nullptr)) Fail();
      if (got == 0) break;
      filled += got;
    }
    content.resize(filled);
    return content;
  }

  void ReplaceFile(const std::string& path, const std::string& content) override {
    const DWORD attributes = Attributes(path);
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
      Fail(ERROR_ACCESS_DENIED);
    }
    const std::string temp = WriteTempBeside(path, content);
    // Windows refuses to replace a file another program holds open (a movie reading the list):
    // try again for a while before giving up.
    const ULONGLONG deadline = GetTickCount64() + kReplaceWaitMs;
    while (!MoveFileExA(temp.c_str(), path.c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      const DWORD error = GetLastError();
      const bool held = error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED;
      if (held && IsRegularFile(Attributes(path)) && GetTickCount64() < deadline) {
        Sleep(kReplaceRetryMs);
        continue;
      }
      DeleteFileA(temp.c_str());
      Fail(error);
    }
  }

  std::unique_ptr<Lock> LockFile(const std::string& path) override {
    // One mutex per file, named after its full path; Windows compares names case-blind.
    std::string full(MAX_PATH, '\0');
    DWORD length =
        GetFullPathNameA(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length >= full.size()) {
      full.resize(length);
      length = GetFullPathNameA(path.c_str(), length, full.data(), nullptr);
    }
    full.resize(length > 0 && length < full.size() ? length : 0);
    std::wstring folded = Widen(full.empty() ? path : full, CP_ACP);
    CharUpperBuffW(folded.data(), static_cast<DWORD>(folded.size()));
    const std::string name = "Local\\swfhelper-" + Fingerprint(folded);

    const HANDLE mutex = CreateMutexA(nullptr, FALSE, name.c_str());
    // No mutex to be had: the file operation itself will work or say why.
    if (mutex == nullptr) return nullptr;
    switch (WaitForSingleObject(mutex, kLockWaitMs)) {
      case WAIT_OBJECT_0:
      case WAIT_ABANDONED:  // the last holder died: the lock is ours now
        return std::make_unique<MutexLock>(mutex);
      case WAIT_TIMEOUT:
        CloseHandle(mutex);
        throw Failure::Locked();
      default:
        CloseHandle(mutex);
        return nullptr;
    }
  }

 private:
  std::vector<std::string> args_;
};

}  // namespace

// Windows hands the program its raw command line; argc and argv (the C run-time's split, with
// other rules) are not used.
std::unique_ptr<Platform> MakeSystemPlatform(int, char**) {
  return std::make_unique<Win32Platform>();
}

}  // namespace swf
