/* Brindlex: reads the game's save files and answers questions about them.
 * The C interface of the shared library. Every function returns an integer result;
 * nothing is thrown across this boundary. Callers make one call at a time. */
#ifndef BRINDLEX_BRINDLEX_H
#define BRINDLEX_BRINDLEX_H

#include <stdint.h>

/* The standard calling convention of the platform's system libraries: on 32-bit Windows
 * the callee cleans up its arguments; elsewhere the platform's default. */
#if defined(_WIN32) && !defined(_WIN64)
#  define BRINDLEX_CALL __stdcall
#else
#  define BRINDLEX_CALL
#endif

#if defined(_WIN32)
#  if defined(BRINDLEX_BUILDING)
#    define BRINDLEX_API __declspec(dllexport)
#  else
#    define BRINDLEX_API __declspec(dllimport)
#  endif
#else
#  define BRINDLEX_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The exports are declared below, in the order of their ordinals. */

#ifdef __cplusplus
}
#endif

#endif
