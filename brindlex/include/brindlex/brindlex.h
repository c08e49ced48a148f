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

/* --- Compressed files (ordinals 15 to 17) ---------------------------------------------------
 * The game's compressed saves and rules files are PKWARE DCL "implode" streams. Paths are
 * NUL-terminated 8-bit texts; files are read and written as raw bytes, and a destination that
 * exists is overwritten. */

/* 1 when the file begins with a stream that the decoder accepts with plain literals (first byte
 * 0, second byte 4, 5 or 6); 0 otherwise, a file shorter than two bytes included; -1 when the
 * file cannot be opened for reading. */
BRINDLEX_API int BRINDLEX_CALL IsFileCompressed(const char* path);

/* Writes a compressed copy of the source (plain literals, 4096-byte dictionary).
 *   1  done
 *  -1  the source cannot be opened or read (also when memory runs out)
 *  -2  the source is empty; no destination is created
 *  -3  the destination cannot be created or written; a partly written destination is removed */
BRINDLEX_API int BRINDLEX_CALL Compress(const char* sourcePath, const char* destinationPath);

/* Writes the decoded copy of a compressed source. The stream must begin at the source's first
 * byte.
 *   1  done: the stream ended with its end token and every decoded byte was written
 *  -1  the source cannot be opened or read (also when memory runs out)
 *  -2  the source is empty, or it is damaged: a bad header, a copy reaching back before the
 *      first byte, or data that ends before the end token. Nothing is written then and no
 *      destination is created, even when some bytes decoded before the damage.
 *  -3  the destination cannot be created or written; a partly written destination is removed */
BRINDLEX_API int BRINDLEX_CALL Uncompress(const char* sourcePath, const char* destinationPath);

#ifdef __cplusplus
}
#endif

#endif
