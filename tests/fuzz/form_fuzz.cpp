// The whole command handling over the in-memory platform: any arguments and any file content
// give exit status 0, 1 or 2 with exactly the matching report, and a command that succeeded
// leaves a file the program reads back.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdlib>
#include <string>

#include "platform/failure.h"
#include "scores/list_layout.h"
#include "settings/settings_file.h"
#include "shell/form.h"
#include "support/fake_platform.h"
#include "vartext/var_line.h"

namespace {

// Turns one fuzz input into arguments and perhaps a stored file for a FakePlatform, runs
// FormCreate once on it and checks the status against the reports shown. After a success it looks
// up the file the command works on and, where the command writes, parses it again. A failed Check
// aborts, which is how the fuzzer learns of a broken rule.
void Check(bool condition) {
  if (!condition) std::abort();
}

// The draw below uses indexes 0 to 6, so a word added here is not picked until that range grows
// too.
const std::array<const char*, 7> kWords = {"hs_eintrag", "hs_reset", "hs_check", "hs2_eintrag",
                                           "hs2_reset",  "config",   "other"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  swf::fakes::FakePlatform platform;
  platform.current_directory = "C:\\q";
  const bool known_word = input.ConsumeBool();
  const std::string first = known_word ? kWords[input.ConsumeIntegralInRange<size_t>(0, 6)]
                                       : input.ConsumeRandomLengthString(12);
  if (!first.empty()) platform.args.push_back(first);
  const int count = input.ConsumeIntegralInRange(0, 5);
  for (int i = 0; i < count; ++i) {
    std::string arg = input.ConsumeRandomLengthString(24);
    if (!arg.empty()) platform.args.push_back(arg);  // the platform drops empty arguments
  }
  const bool has_file = input.ConsumeBool();
  const std::string content = input.ConsumeRemainingBytesAsString();
  auto arg = [&](size_t i) { return i < platform.args.size() ? platform.args[i] : std::string(); };
  // Taken from the arguments, not from first: when first is empty, the next argument becomes the
  // command word.
  const std::string word = arg(1);
  // Names are joined without a separator: "config.dat" gives C:\qconfig.dat and "/s.txt" gives
  // C:\q/s.txt. The result must equal the name the program uses, or the lookup further down
  // misses.
  const std::string path = word == "config" ? "C:\\qconfig.dat" : "C:\\q" + arg(2);
  if (has_file) platform.files[path] = content;

  swf::TForm1 form(platform);
  const int status = form.FormCreate();
  Check(form.end_requested());
  size_t errors = 0, unknown = 0;
  for (const auto& shown : platform.shown) {
    errors += shown.kind == "error";
    unknown += shown.kind == "unknown";
  }
  Check(status == swf::kExitOk || status == swf::kExitFailed || status == swf::kExitUnknownCommand);
  Check(errors == (status == swf::kExitFailed ? 1u : 0u));
  Check(unknown == (status == swf::kExitUnknownCommand ? 1u : 0u));
  if (status != swf::kExitOk || arg(2).empty()) return 0;

  const auto written = platform.files.find(path);
  if (word == "config") {
    Check(written != platform.files.end());
    const swf::SettingsTable table = swf::ParseSettings(written->second);
    // Random content may hold the key more than once; the last occurrence must carry the new
    // value.
    const swf::Setting* last = nullptr;
    for (const swf::Setting& s : table) {
      if (s.key == swf::EncodeKey(arg(2))) last = &s;
    }
    Check(last != nullptr && last->value == swf::EncodeValue(arg(3)));
  } else if (word != "hs_check" && word.starts_with("hs")) {
    // hs_check is left out because it keeps an existing file as it is, even one that does not read
    // as a list.
    Check(written != platform.files.end());
    const bool timed = word.starts_with("hs2");
    try {
      swf::ParseList(written->second, timed ? swf::TimedLayout() : swf::SimpleLayout());
    } catch (const swf::Failure&) {
      std::abort();  // a list the program wrote must read back
    }
  }
  return 0;
}
