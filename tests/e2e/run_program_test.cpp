// The runner of the end-to-end tests itself.
#include "e2e/run_program.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <optional>
#include <string>

namespace swf::e2e {
namespace {

// Sets an environment variable for the life of the object, then puts back what was there.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A process the program leaves behind holding its output open (as Wine leaves its server,
// services and desktop) does not keep the run from ending: it ends with the program, with all
// that the program wrote.
TEST(RunProgram, EndsWithTheProgramThoughAProcessItLeftHoldsItsOutput) {
  TempDir dir;
  const std::string program = dir.File("program.sh");
  const std::string stop = dir.File("stop");
  WriteBytes(program, "#!/bin/sh\n(while [ -d '" + dir.path() + "' ] && [ ! -e '" + stop +
                          "' ]; do sleep 0.1; done) &\nprintf 'out\\n'\nprintf 'err\\n' >&2\n"
                          "exit 3\n");
  ASSERT_EQ(chmod(program.c_str(), 0755), 0);
  RunResult run;
  {
    ScopedEnv exe("SWFHELPER_EXE", program);
    ScopedEnv launcher("SWFHELPER_LAUNCHER", "");
    run = RunProgram({}, dir.path());
  }
  WriteBytes(stop, "");  // the process left behind ends
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.out, "out\n");
  EXPECT_EQ(run.err, "err\n");
}

}  // namespace
}  // namespace swf::e2e
