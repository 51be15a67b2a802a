// The platform on Linux, macOS and other POSIX systems; each concern lives in a file of its own.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/date_posix.h"
#include "platform/posix/errors_posix.h"
#include "platform/posix/messages_posix.h"
#include "platform/protocol.h"
#include "platform/system_primitives.h"

namespace swf {
namespace {

using namespace posix;

class PosixPlatform : public Platform {
 public:
  PosixPlatform(int argc, char** argv) {
    // A write beyond the file size limit (ulimit -f) then fails with EFBIG and is reported like
    // any failed write, instead of the signal ending the run without a word.
    signal(SIGXFSZ, SIG_IGN);
    for (int i = 0; i < argc; ++i) {
      if (i == 0 || argv[i][0] != '\0') args_.emplace_back(argv[i]);
    }
    if (args_.empty()) args_.emplace_back("swfhelper");
  }

  std::vector<std::string> Arguments() override { return args_; }

  std::string CurrentDirectory() override {
    std::vector<char> buffer(4096);
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
      // A current directory that was removed has no name any more: no file can be named in it.
      if (errno == ENOENT) throw Failure::File(3);
      if (errno != ERANGE) throw FailureFor(errno, ".", Side::kRead);
      buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
  }

  std::string NativeFileName(const std::string& name) override {
    std::string native = name;
    for (char& c : native) {
      if (c == '\\') c = '/';
    }
    return native;
  }

  // Arguments and files hold the same bytes.
  std::string FileText(const std::string& argument) override { return argument; }

  std::string TodayText() override { return posix::TodayText(); }

  void ShowMessage(const std::string&, const std::string& text) override { PrintMessage(text); }

  void ShowError(const std::string& title, const Failure& failure) override {
    PrintErrorLine(title + ": " + WithFullStop(failure.Message()));
  }

  void ReportUnknownCommand(const std::string& title, const std::string& word) override {
    PrintErrorLine(title + ": " + UnknownCommandText(word));
  }

  bool FileExists(const std::string& path) override {
    return protocol::TargetExists(system_, path);
  }

  std::string ReadFile(const std::string& path) override { return system_.ReadFile(path); }

  void ReplaceFile(const std::string& path, const std::string& content) override {
    protocol::ReplaceTarget(system_, path, content);
  }

  std::unique_ptr<Lock> LockFile(const std::string& path) override {
    return protocol::LockTarget(system_, path);
  }

 private:
  std::vector<std::string> args_;
  SystemPrimitives system_;
};

}  // namespace

std::unique_ptr<Platform> MakeSystemPlatform(int argc, char** argv) {
  return std::make_unique<PosixPlatform>(argc, argv);
}

}  // namespace swf
