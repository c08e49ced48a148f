/* The shared library's own translation unit; the exports come from the static parts. Compiling
 * the public header as C here checks the record layouts in every build, the 32-bit one too. */
#include <brindlex/brindlex.h>

#if defined(_WIN32)
#  include <windows.h>

/* The library's state is built by its static constructors before this runs; there is nothing
 * left to do for any reason. */
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  (void)instance;
  (void)reason;
  (void)reserved;
  return TRUE;
}
#endif
