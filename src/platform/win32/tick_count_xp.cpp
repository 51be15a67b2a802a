// The C++ run-time's thread library (linked in for the run-time's own locks) reads the time of its
// timed waits with GetTickCount64. Windows XP lacks that function, and a program that imports it
// does not start there at all. So the program brings the import entry itself: the library's calls
// land here, which calls GetTickCount64 where Windows has it and otherwise counts on from the
// 32-bit GetTickCount. Linked into the program only (never into a library), so that the linker
// takes this entry before it looks in kernel32's import library.
#include "platform/win32/windows_api.h"

namespace {

using TickCountFunction = ULONGLONG(WINAPI*)();

TickCountFunction system_tick_count_64 = nullptr;
bool looked_up = false;
DWORD last_ticks = 0;
ULONGLONG wraps = 0;

ULONGLONG WINAPI TickCount64() {
  if (!looked_up) {
    looked_up = true;
    system_tick_count_64 = reinterpret_cast<TickCountFunction>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetTickCount64")));
  }
  if (system_tick_count_64 != nullptr) return system_tick_count_64();
  // The 32-bit count wraps every 49.7 days.
  const DWORD ticks = GetTickCount();
  if (ticks < last_ticks) wraps += ULONGLONG{1} << 32;
  last_ticks = ticks;
  return wraps + ticks;
}

}  // namespace

#ifdef _WIN64
extern "C" TickCountFunction tick_count_64_entry __asm__("__imp_GetTickCount64");
#else
extern "C" TickCountFunction tick_count_64_entry __asm__("__imp__GetTickCount64@0");
#endif
TickCountFunction tick_count_64_entry = TickCount64;
