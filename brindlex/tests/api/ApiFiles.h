// Files for the export tests: small saves made by the test-file builder, the real saves, and a
// reset of the library's state as if it had just been loaded.
#ifndef BRINDLEX_TESTS_API_APIFILES_H
#define BRINDLEX_TESTS_API_APIFILES_H

#include <cstdint>
#include <string>
#include <vector>

#include "support/SaveBuilder.h"
#include "support/SaveSectionsBuilder.h"

namespace ApiTests {

// Unloads and loads the library's state again: no game open, the next handle is 1.
void ReloadLibrary();

// Stored terrain bytes (shown terrain in the high nibble, base in the low one) of a save of
// version 24.
inline constexpr int32_t grasslandBits = 0x22;
inline constexpr int32_t forestOverGrasslandBits = 0x72;
inline constexpr int32_t oceanBits = 0xDD;

// A 24.10 save of an 8 x 4 map: player 1 has explored four tiles (one with a river, one forest,
// one with a settler), player 2 one of them; player 1 owns one city, with city flag bit 0 only.
TestFiles::SaveContents SmallSave();

// The path of a real save, or "" when the test data are absent.
std::string RealSavePath(const char* name);
std::vector<uint8_t> ReadFile(const std::string& path);

}  // namespace ApiTests

#endif
