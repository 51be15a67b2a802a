#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "shell/commands.h"

namespace swf {

// The file one run works on.
struct CommandFile {
  std::string name;  // as the caller gave it (CommandFileName)
  std::string path;  // the folder joined with the name in the platform's form (NativeFileName)
};

// The file `command`, run with `args` in `folder`, works on. RunCommand locks and works on
// exactly this path.
CommandFile FileOfCommand(Platform& platform, const Command& command,
                          const std::vector<std::string>& args, const std::string& folder);

// For a caller that must know the file before the run (a bridge that hands it in): the file a run
// of `args` in `folder` would work on, or nullopt when it works on none (no command word, the
// about text or help, argument 2 missing where the command needs it).
std::optional<CommandFile> FileOfRun(Platform& platform, const std::vector<std::string>& args,
                                     const std::string& folder);

// Exit statuses of a run.
constexpr int kExitOk = 0;              // the command ran, or nothing was asked
constexpr int kExitFailed = 1;          // the command failed and was reported once
constexpr int kExitUnknownCommand = 2;  // argument 1 is no command word

// The program's main window. It is never seen: creating it runs the whole command.
class TForm1 {
 public:
  explicit TForm1(Platform& platform) : platform_(platform) {}

  // Runs the one command the arguments name (or shows the about text when there is none),
  // reports a failure once, and asks the program to end. Returns the exit status.
  int FormCreate();

  // A click on the window asks the program to end.
  void FormClick() { end_requested_ = true; }

  bool end_requested() const { return end_requested_; }

  int Width = 315;
  int Height = 152;
  std::string Label1 = "Label1";  // argument 0
  std::string Label2 = "Label2";  // argument 1
  std::string Label3 = "Label3";  // argument 2
  std::string Label4 = "Label4";  // argument 3
  std::string Label5 = "Label5";  // DataDir, then the place a timed entry took

  std::string DataDir;
  std::string ListFileName;

 private:
  int RunCommand(const std::vector<std::string>& args, const std::string& title);

  Platform& platform_;
  bool end_requested_ = false;
};

}  // namespace swf
