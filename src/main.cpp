#include <memory>
#include <utility>

#include "platform/platform.h"
#include "shell/form.h"

#if defined(__GLIBC__) && __has_include(<sys/mman.h>)
#include <malloc.h>
#include <sys/mman.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#ifdef MADV_HUGEPAGE
#define SWFHELPER_PREPARES_MEMORY 1
#endif
#endif

#ifdef SWFHELPER_PREPARES_MEMORY
namespace {

// A command on a large file holds about three copies of it at once: the content, the table read
// from it and the new content. Faulting their memory in 4 KiB at a time then costs more than all
// the reading, copying and writing (bench/README.md), so before such a file is read, the heap
// gets room for the three copies, advised to use transparent huge pages, and big blocks come
// from that room and go back to it when freed. This tunes the whole process, so it is done here,
// in this short-lived program, and not in the platform the long-running play server shares.
void PrepareMemoryFor(uintmax_t file_size) {
  constexpr uintmax_t kLargeFile = 16 << 20;
  constexpr uintptr_t kHugePage = 2 << 20;
  if (file_size < kLargeFile || file_size > SIZE_MAX / 4) return;
  mallopt(M_MMAP_THRESHOLD, INT_MAX);
  mallopt(M_TRIM_THRESHOLD, INT_MAX);
  const size_t room_size = 3 * static_cast<size_t>(file_size) + 2 * kHugePage;
  void* room = std::malloc(room_size);
  if (room == nullptr) return;
  const uintptr_t start = (reinterpret_cast<uintptr_t>(room) + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(room) + room_size) & ~(kHugePage - 1);
  if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
  std::free(room);
}

// The system platform, whose reads of a large file first prepare the memory for it.
class PreparedPlatform : public swf::Platform {
 public:
  explicit PreparedPlatform(std::unique_ptr<swf::Platform> system) : system_(std::move(system)) {}

  std::string ReadFile(const std::string& path) override {
    std::error_code unknown;
    const uintmax_t size = std::filesystem::file_size(path, unknown);
    if (!unknown) PrepareMemoryFor(size);
    return system_->ReadFile(path);
  }

  std::vector<std::string> Arguments() override { return system_->Arguments(); }
  std::string CurrentDirectory() override { return system_->CurrentDirectory(); }
  std::string NativeFileName(const std::string& name) override {
    return system_->NativeFileName(name);
  }
  std::string FileText(const std::string& argument) override { return system_->FileText(argument); }
  std::string TodayText() override { return system_->TodayText(); }
  void ShowMessage(const std::string& title, const std::string& text) override {
    system_->ShowMessage(title, text);
  }
  void ShowError(const std::string& title, const swf::Failure& failure) override {
    system_->ShowError(title, failure);
  }
  void ReportUnknownCommand(const std::string& title, const std::string& word) override {
    system_->ReportUnknownCommand(title, word);
  }
  bool FileExists(const std::string& path) override { return system_->FileExists(path); }
  void ReplaceFile(const std::string& path, const std::string& content) override {
    system_->ReplaceFile(path, content);
  }
  std::unique_ptr<Lock> LockFile(const std::string& path) override {
    return system_->LockFile(path);
  }

 private:
  std::unique_ptr<swf::Platform> system_;
};

}  // namespace
#endif

int main(int argc, char** argv) {
  std::unique_ptr<swf::Platform> platform = swf::MakeSystemPlatform(argc, argv);
#ifdef SWFHELPER_PREPARES_MEMORY
  platform = std::make_unique<PreparedPlatform>(std::move(platform));
#endif
  swf::TForm1 form(*platform);
  return form.FormCreate();
}
