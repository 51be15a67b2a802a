// <windows.h> as every file of the Windows platform includes it.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

// The platform interface has a member of this name; call ReplaceFileW by its own name.
#undef ReplaceFile
