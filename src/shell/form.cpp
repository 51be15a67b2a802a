#include "shell/form.h"

#include <new>
#include <stdexcept>

#include "shell/about_text.h"
#include "shell/app_title.h"
#include "shell/commands.h"
#include "shell/usage_text.h"
#include "vartext/var_line.h"

namespace swf {

CommandFile FileOfCommand(Platform& platform, const Command& command,
                          const std::vector<std::string>& args, const std::string& folder) {
  CommandFile file{CommandFileName(command, args), ""};
  file.path = BuildListPath(folder, command.file == Command::FileKind::kSettings
                                        ? file.name
                                        : platform.NativeFileName(file.name));
  return file;
}

std::optional<CommandFile> FileOfRun(Platform& platform, const std::vector<std::string>& args,
                                     const std::string& folder) {
  const Command* command = args.size() > 1 ? FindCommand(args[1]) : nullptr;
  const bool argument2_missing = args.size() <= 2 || args[2].empty();
  if (command == nullptr || (command->needs_argument2 && argument2_missing)) {
    return std::nullopt;
  }
  return FileOfCommand(platform, *command, args, folder);
}

int TForm1::FormCreate() {
  Width = 0;
  Height = 0;
  const std::vector<std::string> args = platform_.Arguments();
  const std::string title = ApplicationTitle(args.empty() ? std::string() : args[0]);
  int status = kExitOk;
  try {
    status = RunCommand(args, title);
  } catch (const Failure& failure) {
    platform_.ShowError(title, failure);
    status = kExitFailed;
  } catch (const std::exception& error) {
    // Out of memory: a file far larger than memory (bad_alloc), or larger than a text may be at
    // all in a 32-bit program (length_error). Nothing has been written, since every write
    // builds the whole new content first.
    if (dynamic_cast<const std::bad_alloc*>(&error) == nullptr &&
        dynamic_cast<const std::length_error*>(&error) == nullptr) {
      throw;
    }
    platform_.ShowError(title, Failure::OutOfMemory());
    status = kExitFailed;
  }
  FormClick();
  return status;
}

int TForm1::RunCommand(const std::vector<std::string>& args, const std::string& title) {
  auto arg = [&args](size_t i) { return i < args.size() ? args[i] : std::string(); };
  Label1 = arg(0);
  Label2 = arg(1);
  Label3 = arg(2);
  Label4 = arg(3);
  ListFileName = arg(2);

  const std::string word = arg(1);
  if (word.empty()) {
    platform_.ShowMessage(title, AboutText());
    return kExitOk;
  }
  if (word == kHelpOption || word == kVersionOption) {
    platform_.ShowMessage(title, word == kHelpOption ? UsageText() : VersionText());
    return kExitOk;
  }
  const Command* command = FindCommand(word);
  if (command == nullptr) {
    platform_.ReportUnknownCommand(title, word);
    return kExitUnknownCommand;
  }
  if (command->needs_argument2 && ListFileName.empty()) return kExitOk;

  // Only a command that works on a file needs the current directory: the texts above still
  // show when it has been removed.
  DataDir = platform_.CurrentDirectory();
  Label5 = DataDir;

  CommandRun run{platform_, args, FileOfCommand(platform_, *command, args, DataDir).path, Label5};
  const auto lock = platform_.LockFile(run.path);
  command->run(run);
  return kExitOk;
}

}  // namespace swf
