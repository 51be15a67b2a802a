/* Starts a Windows program the way a Flash projector or a batch file does, and stands in for the
   person in front of the screen: every message box the program shows is read, reported and
   closed with its OK button.

     launch.exe PROGRAM [ARGUMENT...]   command line "PROGRAM" "ARGUMENT"..., each one quoted
     launch.exe --raw PROGRAM LINE      command line exactly LINE (program name included), passed
                                        in UTF-16 as given: no code page stands in between
     launch.exe --version-info FILE     prints FILE's version strings as NAME=VALUE lines
     launch.exe --keep-desktop READY    keeps the desktop of the Wine session in use until it is
                                        ended (wineserver -k), after making the file READY

   With --over-topmost first, a topmost window covering the screen (a full-screen projector) is
   shown before the program starts, and a box that is not above it is reported on stderr as
   "launch: box behind a topmost window".

   What the program shows comes out as text, in UTF-8, in the form the program's POSIX build
   writes, so one table of end-to-end cases serves both builds:
   - a box with no icon and one OK button: its text on stdout, each of its lines ending in LF;
   - a box with the error icon and one OK button: "TITLE: TEXT" and LF on stderr;
   - any other box: a line "launch: unexpected box ..." on stderr;
   A box is judged once it is complete, as the program's thread may still be filling it in when
   it first appears: its text is set, its OK button exists, its icon (if any) is drawn, it is
   above the topmost window (with --over-topmost), and it looks the same twice in a row. A box
   still incomplete after 20 seconds is judged as it is then.
   - what the program tells a debugger (OutputDebugString): on stderr as it is.
   - a failure (status 1) without a box: a line "launch: the program ended with status 1 and
     showed no box" on stderr.
   The exit status is the program's; 125 when it cannot be started, 124 when it is still running
   after two minutes (it is then ended). */
#define WIN32_LEAN_AND_MEAN
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>
/* after windows.h */
#include <shellapi.h>

enum {
  kMaxBoxes = 64,
  kTextMax = 8192,
  kTimeLimitMs = 120000,
  kCompleteWithinMs = 20000, /* how long a box may take to be complete */
  kCloseAgainMs = 2000       /* a judged box still there is closed again after this */
};

/* What a look at a box shows. */
struct Look {
  BOOL readable; /* title and text read */
  int buttons;
  HWND ok;
  HWND icon;             /* the control showing an icon, if any */
  const char* icon_kind; /* NULL while the icon is not drawn yet, or when there is none */
  BOOL above_cover;
  unsigned long long text_hash;
};

/* A box of the program, from its first look until it is gone. */
struct Box {
  HWND window;
  DWORD first_seen;
  DWORD closed_at; /* 0 until judged and closed */
  struct Look last;
};

static struct Box boxes[kMaxBoxes];
static HWND cover; /* the topmost window the boxes must be above, if any */
static int box_count;
static DWORD child_id;
static volatile LONG child_running = 1;

static void PutUtf8(FILE* out, const wchar_t* text) {
  char buffer[kTextMax * 3];
  const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, buffer, sizeof buffer, NULL, NULL);
  if (length > 1) fwrite(buffer, 1, (size_t)length - 1, out);
}

/* The window's text, read through the window itself (it belongs to another process). */
static BOOL ReadText(HWND window, wchar_t* text, int size) {
  DWORD_PTR result = 0;
  text[0] = 0;
  return SendMessageTimeoutW(window, WM_GETTEXT, (WPARAM)size, (LPARAM)text, SMTO_ABORTIFHUNG, 1000,
                             &result) != 0;
}

static BOOL CALLBACK CountPart(HWND part, LPARAM data) {
  struct Look* parts = (struct Look*)data;
  wchar_t class_name[64];
  if (!IsWindowVisible(part) || !GetClassNameW(part, class_name, 64)) return TRUE;
  if (lstrcmpiW(class_name, L"Button") == 0) {
    ++parts->buttons;
    if (GetDlgCtrlID(part) == IDOK) parts->ok = part;
  } else if (lstrcmpiW(class_name, L"Static") == 0 &&
             (GetWindowLongW(part, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
    DWORD_PTR icon = 0;
    if (SendMessageTimeoutW(part, STM_GETICON, 0, 0, SMTO_ABORTIFHUNG, 1000, &icon) && icon) {
      parts->icon = part;
    }
  }
  return TRUE;
}

/* The sum of the colour differences of two 32-bit pictures of `count` pixels. */
static unsigned long long Distance(const DWORD* a, const DWORD* b, int count) {
  unsigned long long distance = 0;
  for (int i = 0; i < count; ++i) {
    for (int shift = 0; shift < 24; shift += 8) {
      const int x = (int)((a[i] >> shift) & 0xFF), y = (int)((b[i] >> shift) & 0xFF);
      distance += (unsigned long long)(x > y ? x - y : y - x);
    }
  }
  return distance;
}

/* Which of the system's box icons the icon control shows: the control is read off the screen
   and compared with each icon drawn on the same background. Returns the name of the closest, or
   NULL while the control does not show it yet (the screen is nearer the bare background). */
static const char* IconKind(HWND control) {
  enum { kSize = 32, kPixels = kSize * kSize };
  static const struct {
    const char* name;
    LPCWSTR id;
  } kinds[] = {{"error", (LPCWSTR)IDI_HAND},
               {"question", (LPCWSTR)IDI_QUESTION},
               {"warning", (LPCWSTR)IDI_EXCLAMATION},
               {"information", (LPCWSTR)IDI_ASTERISK}};
  static DWORD shown[kPixels], bare[kPixels], drawn[kPixels];
  const char* best = NULL;
  unsigned long long best_distance = ~0ull, best_bare_distance = 0;
  RECT rect, all = {0, 0, kSize, kSize};
  BITMAPINFO info;
  void* bits = NULL;
  HDC screen = GetDC(NULL), dc = CreateCompatibleDC(screen);
  HBITMAP bitmap;
  HGDIOBJ old;
  HBRUSH background;
  memset(&info, 0, sizeof info);
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = kSize;
  info.bmiHeader.biHeight = kSize;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, NULL, 0);
  old = SelectObject(dc, bitmap);
  GetWindowRect(control, &rect);
  BitBlt(dc, 0, 0, kSize, kSize, screen, rect.left, rect.top, SRCCOPY);
  GdiFlush();
  memcpy(shown, bits, sizeof shown);
  background = CreateSolidBrush(GetPixel(dc, kSize - 1, kSize - 1));
  for (size_t k = 0; k < sizeof kinds / sizeof kinds[0]; ++k) {
    unsigned long long distance;
    FillRect(dc, &all, background);
    GdiFlush();
    memcpy(bare, bits, sizeof bare);
    DrawIconEx(dc, 0, 0, LoadIconW(NULL, kinds[k].id), 0, 0, 0, NULL, DI_NORMAL | DI_DEFAULTSIZE);
    GdiFlush();
    memcpy(drawn, bits, sizeof drawn);
    distance = Distance(shown, drawn, kPixels);
    if (distance < best_distance) {
      best_distance = distance;
      best_bare_distance = Distance(bare, drawn, kPixels);
      best = kinds[k].name;
    }
  }
  DeleteObject(background);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(NULL, screen);
  return best_distance * 4 < best_bare_distance ? best : NULL;
}

/* FNV-1a of a text, to tell whether it changed between two looks. */
static unsigned long long Hash(const wchar_t* text) {
  unsigned long long hash = 14695981039346656037ull;
  for (; *text; ++text) hash = (hash ^ (unsigned)*text) * 1099511628211ull;
  return hash;
}

/* Reads the box's title, text and parts. */
static void LookAt(HWND box, struct Look* look, wchar_t* title, wchar_t* text) {
  HWND label = GetDlgItem(box, 0xFFFF); /* the text of a message box */
  memset(look, 0, sizeof *look);
  look->readable = ReadText(box, title, kTextMax) && label != NULL &&
                   ReadText(label, text, kTextMax) && text[0] != 0;
  if (!look->readable) text[0] = 0;
  look->text_hash = Hash(text);
  EnumChildWindows(box, CountPart, (LPARAM)look);
  if (look->icon != NULL) look->icon_kind = IconKind(look->icon);
  look->above_cover = cover == NULL;
  for (HWND below = GetWindow(box, GW_HWNDNEXT); below != NULL && !look->above_cover;
       below = GetWindow(below, GW_HWNDNEXT)) {
    look->above_cover = below == cover;
  }
}

static BOOL SameLook(const struct Look* a, const struct Look* b) {
  return a->readable == b->readable && a->buttons == b->buttons && a->ok == b->ok &&
         a->icon == b->icon && a->icon_kind == b->icon_kind && a->above_cover == b->above_cover &&
         a->text_hash == b->text_hash;
}

static BOOL Complete(const struct Look* look) {
  return look->readable && look->ok != NULL && (look->icon == NULL || look->icon_kind != NULL) &&
         look->above_cover;
}

/* Reports a box as the program's POSIX build would, or as unexpected. */
static void Report(const struct Look* look, const wchar_t* title, const wchar_t* text) {
  const char* icon = look->icon == NULL ? "none" : look->icon_kind ? look->icon_kind : "not drawn";
  if (look->readable && look->buttons == 1 && look->ok != NULL && look->icon == NULL) {
    for (const wchar_t* p = text; *p; ++p) {
      if (*p == L'\r') {
        fputc('\n', stdout);
        if (p[1] == L'\n') ++p;
      } else {
        wchar_t one[2] = {*p, 0};
        PutUtf8(stdout, one);
      }
    }
    fputc('\n', stdout);
    fflush(stdout);
  } else if (look->readable && look->buttons == 1 && look->ok != NULL &&
             strcmp(icon, "error") == 0) {
    PutUtf8(stderr, title);
    fputs(": ", stderr);
    PutUtf8(stderr, text);
    fputc('\n', stderr);
  } else {
    fprintf(stderr, "launch: unexpected box (%d buttons%s, icon %s%s): ", look->buttons,
            look->ok != NULL ? "" : ", no OK", icon, look->readable ? "" : ", no text");
    PutUtf8(stderr, text);
    fputc('\n', stderr);
  }
  if (!look->above_cover) fputs("launch: box behind a topmost window\n", stderr);
}

static void Close(HWND box, HWND ok) {
  if (ok != NULL) {
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)ok);
  } else {
    PostMessageW(box, WM_CLOSE, 0, 0);
  }
}

/* One look at a box of the program: reported and closed once it is complete and the same as at
   the last look, or once it has had its time; closed again while it stays. */
static void VisitBox(struct Box* box) {
  static wchar_t title[kTextMax], text[kTextMax];
  struct Look look;
  const DWORD now = GetTickCount();
  LookAt(box->window, &look, title, text);
  if (box->closed_at != 0) {
    if (now - box->closed_at >= kCloseAgainMs) {
      Close(box->window, look.ok);
      box->closed_at = now != 0 ? now : 1;
    }
    return;
  }
  if ((Complete(&look) && SameLook(&look, &box->last)) ||
      now - box->first_seen >= kCompleteWithinMs) {
    Report(&look, title, text);
    Close(box->window, look.ok);
    box->closed_at = now != 0 ? now : 1;
  }
  box->last = look;
}

static BOOL CALLBACK VisitWindow(HWND window, LPARAM unused) {
  DWORD process = 0;
  wchar_t class_name[16];
  (void)unused;
  GetWindowThreadProcessId(window, &process);
  if (process != child_id || !IsWindowVisible(window)) return TRUE;
  if (!GetClassNameW(window, class_name, 16) || lstrcmpW(class_name, L"#32770") != 0) return TRUE;
  for (int i = 0; i < box_count; ++i) {
    if (boxes[i].window == window) {
      VisitBox(&boxes[i]);
      return TRUE;
    }
  }
  if (box_count < kMaxBoxes) {
    struct Box* box = &boxes[box_count++];
    memset(box, 0, sizeof *box);
    box->window = window;
    box->first_seen = GetTickCount();
    VisitBox(box);
  }
  return TRUE;
}

/* Looks for boxes on a thread of its own: the debugger's thread must never wait on the program,
   which stands still while a debug event waits for an answer. */
static DWORD WINAPI WatchBoxes(LPVOID unused) {
  (void)unused;
  while (child_running) {
    EnumWindows(VisitWindow, 0);
    Sleep(20);
  }
  return 0;
}

/* A window like a full-screen projector's: topmost, covering the screen, in front. */
static DWORD WINAPI ShowCover(LPVOID ready) {
  WNDCLASSW window_class;
  memset(&window_class, 0, sizeof window_class);
  window_class.lpfnWndProc = DefWindowProcW;
  window_class.hInstance = GetModuleHandleW(NULL);
  window_class.hbrBackground = (HBRUSH)GetStockObject(BLACK_BRUSH);
  window_class.lpszClassName = L"launch_cover";
  RegisterClassW(&window_class);
  cover = CreateWindowExW(WS_EX_TOPMOST, L"launch_cover", L"cover", WS_POPUP | WS_VISIBLE, 0, 0,
                          GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), NULL, NULL,
                          window_class.hInstance, NULL);
  SetForegroundWindow(cover);
  SetEvent((HANDLE)ready);
  while (child_running) {
    MSG message;
    while (PeekMessageW(&message, NULL, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    Sleep(10);
  }
  DestroyWindow(cover);
  return 0;
}

static void ReportDebugString(HANDLE process, const OUTPUT_DEBUG_STRING_INFO* info) {
  static char bytes[kTextMax * 2];
  static wchar_t text[kTextMax];
  SIZE_T size = info->nDebugStringLength * (info->fUnicode ? 2u : 1u);
  SIZE_T got = 0;
  if (size > sizeof bytes - 2) size = sizeof bytes - 2;
  if (!ReadProcessMemory(process, info->lpDebugStringData, bytes, size, &got)) return;
  bytes[got] = bytes[got + 1] = 0;
  if (info->fUnicode) {
    PutUtf8(stderr, (const wchar_t*)bytes);
  } else if (MultiByteToWideChar(CP_ACP, 0, bytes, -1, text, kTextMax) > 0) {
    PutUtf8(stderr, text);
  }
}

static int Run(const wchar_t* path, wchar_t* line) {
  STARTUPINFOW startup;
  PROCESS_INFORMATION child;
  DWORD status = 0, started;
  BOOL first_breakpoint = TRUE;
  HANDLE watcher;

  memset(&startup, 0, sizeof startup);
  startup.cb = sizeof startup;
  if (!CreateProcessW(path, line, NULL, NULL, FALSE, DEBUG_ONLY_THIS_PROCESS, NULL, NULL, &startup,
                      &child)) {
    fprintf(stderr, "launch: cannot start the program (error %lu)\n", GetLastError());
    return 125;
  }
  child_id = child.dwProcessId;
  watcher = CreateThread(NULL, 0, WatchBoxes, NULL, 0, NULL);
  started = GetTickCount();
  for (;;) {
    DEBUG_EVENT event;
    DWORD reply = DBG_CONTINUE;
    if (!WaitForDebugEvent(&event, 100)) {
      if (GetTickCount() - started > kTimeLimitMs) {
        fputs("launch: still running after two minutes, ended\n", stderr);
        TerminateProcess(child.hProcess, 124);
        return 124;
      }
      continue;
    }
    switch (event.dwDebugEventCode) {
      case CREATE_PROCESS_DEBUG_EVENT:
        if (event.u.CreateProcessInfo.hFile) CloseHandle(event.u.CreateProcessInfo.hFile);
        break;
      case LOAD_DLL_DEBUG_EVENT:
        if (event.u.LoadDll.hFile) CloseHandle(event.u.LoadDll.hFile);
        break;
      case OUTPUT_DEBUG_STRING_EVENT:
        ReportDebugString(child.hProcess, &event.u.DebugString);
        break;
      case EXCEPTION_DEBUG_EVENT:
        /* The loader's breakpoint is the debugger's; every other exception is the program's. */
        if (event.u.Exception.ExceptionRecord.ExceptionCode == EXCEPTION_BREAKPOINT &&
            first_breakpoint) {
          first_breakpoint = FALSE;
        } else {
          reply = DBG_EXCEPTION_NOT_HANDLED;
        }
        break;
      case EXIT_PROCESS_DEBUG_EVENT:
        status = event.u.ExitProcess.dwExitCode;
        break;
      default:
        break;
    }
    ContinueDebugEvent(event.dwProcessId, event.dwThreadId, reply);
    if (event.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT) break;
  }
  InterlockedExchange(&child_running, 0);
  WaitForSingleObject(watcher, INFINITE);
  /* The program reports every failure (status 1) in a box; one that could not show it (Wine
     without a desktop, say) would otherwise pass unseen. */
  if (status == 1 && box_count == 0) {
    fputs("launch: the program ended with status 1 and showed no box\n", stderr);
  }
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  return (int)status;
}

static int PrintVersionInfo(const char* file) {
  static const wchar_t* names[] = {L"FileDescription", L"FileVersion",      L"ProductName",
                                   L"ProductVersion",  L"OriginalFilename", L"LegalCopyright"};
  wchar_t wide_file[MAX_PATH], query[128];
  DWORD size, ignored;
  void* data;
  WORD* translation;
  UINT length;
  MultiByteToWideChar(CP_ACP, 0, file, -1, wide_file, MAX_PATH);
  size = GetFileVersionInfoSizeW(wide_file, &ignored);
  if (size == 0) return 1;
  data = malloc(size);
  if (!GetFileVersionInfoW(wide_file, 0, size, data) ||
      !VerQueryValueW(data, L"\\VarFileInfo\\Translation", (void**)&translation, &length) ||
      length < 4) {
    return 1;
  }
  printf("Translation=%04x%04x\n", translation[0], translation[1]);
  for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i) {
    wchar_t* value;
    swprintf(query, 128, L"\\StringFileInfo\\%04x%04x\\%ls", translation[0], translation[1],
             names[i]);
    if (!VerQueryValueW(data, query, (void**)&value, &length)) continue;
    PutUtf8(stdout, names[i]);
    fputc('=', stdout);
    PutUtf8(stdout, value);
    fputc('\n', stdout);
  }
  free(data);
  return 0;
}

/* Wine starts the desktop process for the first program that needs it, with that program's
   stderr, and ends it a moment after the last program using it has gone: a test reading a
   program's output to its end would wait for it. The tests start this once, with its output
   elsewhere, so that the desktop is there, and stays, before any program under test starts. */
static int KeepDesktop(const wchar_t* ready) {
  MSG message;
  HANDLE file;
  /* A window (never shown) makes the desktop start and keeps this process a user of it. */
  if (CreateWindowExW(0, L"Static", L"launch: desktop kept", WS_POPUP, 0, 0, 1, 1, NULL, NULL,
                      GetModuleHandleW(NULL), NULL) == NULL) {
    return 125;
  }
  file = CreateFileW(ready, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
  if (file == INVALID_HANDLE_VALUE) return 125;
  CloseHandle(file);
  while (GetMessageW(&message, NULL, 0, 0) > 0) DispatchMessageW(&message);
  return 0;
}

/* The program's path as Windows names it: a Unix path becomes one on drive Z:. */
static BOOL FullPath(const wchar_t* name, wchar_t* path) {
  return GetFullPathNameW(name, MAX_PATH, path, NULL) != 0;
}

int main(int argc, char** argv) {
  static wchar_t line[32768];
  wchar_t path[MAX_PATH];
  size_t used = 0;
  int wide_count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &wide_count);
  /* The reports are UTF-8 with LF line ends, byte for byte. */
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  if (wide == NULL || wide_count != argc) return 125;
  if (argc == 3 && strcmp(argv[1], "--version-info") == 0) return PrintVersionInfo(argv[2]);
  if (argc == 3 && strcmp(argv[1], "--keep-desktop") == 0) return KeepDesktop(wide[2]);
  if (argc > 1 && strcmp(argv[1], "--over-topmost") == 0) {
    HANDLE ready = CreateEventW(NULL, TRUE, FALSE, NULL);
    CreateThread(NULL, 0, ShowCover, ready, 0, NULL);
    if (WaitForSingleObject(ready, kTimeLimitMs) != WAIT_OBJECT_0) {
      fputs("launch: the topmost window did not appear\n", stderr);
      return 125;
    }
    --argc;
    ++argv;
    ++wide;
  }
  if (argc == 4 && strcmp(argv[1], "--raw") == 0) {
    if (wcslen(wide[3]) >= sizeof line / sizeof line[0]) return 125;
    wcscpy(line, wide[3]);
    if (!FullPath(wide[2], path)) return 125;
    return Run(path, line);
  }
  if (argc < 2 || argv[1][0] == '-') {
    fputs(
        "usage: launch.exe [--over-topmost] PROGRAM [ARGUMENT...] | [--over-topmost] --raw "
        "PROGRAM LINE | --version-info FILE | --keep-desktop READY\n",
        stderr);
    return 125;
  }
  if (!FullPath(wide[1], path)) return 125;
  wide[1] = path;
  for (int i = 1; i < argc; ++i) {
    const size_t length = wcslen(wide[i]);
    if (wcschr(wide[i], L'"') != NULL || used + length + 4 >= sizeof line / sizeof line[0]) {
      fprintf(stderr, "launch: cannot pass argument %d on a command line\n", i);
      return 125;
    }
    if (i > 1) line[used++] = L' ';
    line[used++] = L'"';
    memcpy(line + used, wide[i], length * sizeof line[0]);
    used += length;
    line[used++] = L'"';
  }
  line[used] = 0;
  return Run(path, line);
}
