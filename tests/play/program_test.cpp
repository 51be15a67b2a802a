// The program itself, started as a user starts it: what it prints, and how it ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "temp_tree.h"
#include "test_movie.h"

namespace swf::play {
namespace {

struct Child {
  pid_t pid = -1;
  int out = -1;
};

// Starts swfhelper-play with `args`, its output in a pipe; `ignore_interrupt` starts it with
// SIGINT ignored, as a shell starts a background job.
Child Start(const std::vector<std::string>& args, bool ignore_interrupt) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    if (ignore_interrupt) signal(SIGINT, SIG_IGN);
    dup2(pipe_fds[1], 1);
    dup2(pipe_fds[1], 2);
    close(pipe_fds[0]);
    std::vector<std::string> copies = args;
    std::string exe = SWFHELPER_PLAY_EXE;
    std::vector<char*> argv = {exe.data()};
    for (std::string& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execv(exe.c_str(), argv.data());
    _exit(127);
  }
  close(pipe_fds[1]);
  return {pid, pipe_fds[0]};
}

// Reads the child's output until `text` has come (true) or the output ended (false).
bool ReadUntil(int fd, const std::string& text, std::string& output) {
  char buffer[1024];
  while (output.find(text) == std::string::npos) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) return false;
    output.append(buffer, static_cast<size_t>(got));
  }
  return true;
}

void ReadToEnd(int fd, std::string& output) {
  ReadUntil(fd, std::string(1, '\0'), output);  // the program prints no zero byte
}

TEST(Program, PrintsWhereItIsAndEndsOnInterruptOrTerminate) {
  TempTree tree;
  tree.Write("Quiz/quiz.swf", MovieBytes({5, false, 550, 400, 12.0}));
  tree.Write("runtime/ruffle.js", "");
  for (const int signal_number : {SIGINT, SIGTERM}) {
    for (const bool ignored : {false, true}) {
      SCOPED_TRACE(std::to_string(signal_number) + (ignored ? " ignored" : ""));
      const Child child = Start(
          {"--no-browser", "--runtime", tree.root() + "/runtime", tree.root() + "/Quiz/quiz.swf"},
          ignored);
      ASSERT_GT(child.pid, 0);
      std::string output;
      ASSERT_TRUE(ReadUntil(child.out, "Beenden mit Strg+C\n", output)) << output;
      EXPECT_NE(output.find("Adresse: http://127.0.0.1:"), std::string::npos) << output;
      EXPECT_NE(output.find("Dateien schreibt es in: " + tree.root() + "/Quiz/"), std::string::npos)
          << output;
      kill(child.pid, signal_number);
      ReadToEnd(child.out, output);
      close(child.out);
      int status = 0;
      ASSERT_EQ(waitpid(child.pid, &status, 0), child.pid);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << output;
      EXPECT_NE(output.find("Beendet."), std::string::npos) << output;
    }
  }
}

TEST(Program, RefusesWhatItCannotPlay) {
  TempTree tree;
  tree.Write("Quiz/quiz.swf", MovieBytes({5, false, 550, 400, 12.0}));
  tree.Write("Quiz/bild.png", "\x89PNG");
  tree.Write("runtime/ruffle.js", "");
  const struct {
    std::vector<std::string> args;
    int status;
    std::string says;
  } cases[] = {
      {{}, 2, "Kein Film angegeben."},
      {{"--port", "x", "q.swf"}, 2, "Ungültiger Port: x"},
      {{"--runtime", tree.root() + "/runtime", tree.root() + "/fehlt.swf"}, 1, "nicht zu finden"},
      {{"--runtime", tree.root() + "/runtime", tree.root() + "/Quiz/bild.png"},
       1,
       "kein Flash-Film"},
      {{"--runtime", tree.root() + "/Quiz", tree.root() + "/Quiz/quiz.swf"},
       1,
       "Flash-Laufzeit (Ruffle) ist nicht zu finden"},
  };
  for (const auto& c : cases) {
    const Child child = Start(c.args, false);
    ASSERT_GT(child.pid, 0);
    std::string output;
    ReadToEnd(child.out, output);
    close(child.out);
    int status = 0;
    ASSERT_EQ(waitpid(child.pid, &status, 0), child.pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.status) << status << output;
    EXPECT_NE(output.find(c.says), std::string::npos) << output;
  }
}

}  // namespace
}  // namespace swf::play
