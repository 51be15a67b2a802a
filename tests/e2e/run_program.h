#pragma once

#include <string>
#include <vector>

namespace swf::e2e {

struct RunResult {
  int status = -1;  // exit status, or -1 when the program did not exit normally
  std::string out;
  std::string err;
};

// Runs the program under test (SWFHELPER_EXE, started through SWFHELPER_LAUNCHER when set, e.g.
// "wine") with `args` after the program name, in the directory `cwd`.
RunResult RunProgram(const std::vector<std::string>& args, const std::string& cwd);

// Reads a child's stdout and stderr pipes to their end without letting either fill up, and
// closes them.
void Drain(int out_fd, int err_fd, std::string& out, std::string& err);

// Today's date as the program writes it under the C locale: dd.mm.yyyy.
std::string Today();

// The bytes the program under test keeps of `utf8` given as an argument. A Windows program
// (SWFHELPER_EXE ends in .exe) receives its command line in the ANSI code page, Windows-1252
// here, so "ü" arrives as the one byte 0xFC; other builds keep the bytes as they are.
std::string AsArgument(const std::string& utf8);

// A fresh directory, removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // path() + "/" + name
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

bool Exists(const std::string& path);
std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& content);
// The names in a directory, without "." and "..", sorted. The program's lock files
// (".<name>.swfhelper-lock") are left out: a run makes one beside its file and keeps it for good.
std::vector<std::string> ListDir(const std::string& path);

// A list file's expected content, built from its lines: each line gets CR LF, and "&ok=1" CR LF
// follows line 100. `line(i)` gives line i without its end.
template <typename LineFn>
std::string ListFile(LineFn line) {
  std::string content;
  for (int i = 1; i <= 100; ++i) content += line(i) + "\r\n";
  return content + "&ok=1\r\n";
}

}  // namespace swf::e2e
