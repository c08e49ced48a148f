// The shared library as a caller sees it: only the 17 exports are visible, and a fresh load
// starts the handles at 1 and builds everything the exports need; unloading with a game still
// open frees it (the sanitizer build's leak check shows it).
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <elf.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ApiFiles.h"

using namespace ApiTests;

namespace {

const std::vector<std::string> exportNames = {
    "OpenSavFile",       "CloseSavFile",        "GetDominationLimit", "GetPlayerCount",
    "GetFood",           "GetShields",          "GetGold",            "GetRiverTileCount",
    "GetVisibleTileCount", "GetTileInfo",       "GetCityCount",       "GetCityInfo",
    "GetGameInfo",       "GetPlayerInfo",       "IsFileCompressed",   "Compress",
    "Uncompress"};

// The names of the symbols a 64-bit ELF file defines for other modules (its dynamic symbol
// table without the undefined and local ones).
std::vector<std::string> DefinedDynamicSymbols(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadFile(path);
  const char* const data = reinterpret_cast<const char*>(bytes.data());
  struct {
    const char* data() const { return begin; }
    size_t size() const { return length; }
    const char* begin;
    size_t length;
  } file{data, bytes.size()};
  std::vector<std::string> names;
  if (file.size() < sizeof(Elf64_Ehdr)) return names;
  Elf64_Ehdr header;
  std::memcpy(&header, file.data(), sizeof header);
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
    return names;
  auto section = [&](size_t i) {
    Elf64_Shdr s;
    std::memcpy(&s, file.data() + header.e_shoff + i * header.e_shentsize, sizeof s);
    return s;
  };
  for (size_t i = 0; i < header.e_shnum; ++i) {
    const Elf64_Shdr symbols = section(i);
    if (symbols.sh_type != SHT_DYNSYM) continue;
    const Elf64_Shdr strings = section(symbols.sh_link);
    for (size_t k = 0; k < symbols.sh_size / sizeof(Elf64_Sym); ++k) {
      Elf64_Sym sym;
      std::memcpy(&sym, file.data() + symbols.sh_offset + k * sizeof sym, sizeof sym);
      const int binding = ELF64_ST_BIND(sym.st_info);
      if (sym.st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK)) continue;
      names.emplace_back(file.data() + strings.sh_offset + sym.st_name);
    }
  }
  return names;
}

TEST(SharedLibrary, ExportsTheSeventeenFunctionsAndNothingElse) {
  std::vector<std::string> names = DefinedDynamicSymbols(BRINDLEX_SHARED_LIBRARY);
  std::vector<std::string> expected = exportNames;
  std::sort(names.begin(), names.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
}

struct Library {
  Library() : handle(dlopen(BRINDLEX_SHARED_LIBRARY, RTLD_NOW | RTLD_LOCAL)) {}
  ~Library() {
    if (handle) dlclose(handle);
  }
  template <class Function>
  Function* Get(const char* name) {
    return reinterpret_cast<Function*>(dlsym(handle, name));
  }
  void* handle;
};

TEST(SharedLibrary, FreshLoadCountsHandlesFromOne) {
  const std::string path = RealSavePath("conquests-4000bc.SAV");
  if (path.empty()) GTEST_SKIP() << "real game files not present";
  for (int load = 0; load < 2; ++load) {
    Library library;
    ASSERT_NE(library.handle, nullptr) << dlerror();
    auto open = library.Get<int(const char*)>("OpenSavFile");
    auto close = library.Get<int(int32_t)>("CloseSavFile");
    auto limit = library.Get<int(int32_t)>("GetDominationLimit");
    auto visible = library.Get<int(int32_t, int32_t)>("GetVisibleTileCount");
    ASSERT_TRUE(open && close && limit && visible);
    EXPECT_EQ(visible(1, 1), -2);
    EXPECT_EQ(open(path.c_str()), 1);
    EXPECT_EQ(open("/nonexistent/none.SAV"), -1);
    EXPECT_EQ(open(path.c_str()), 3);
    EXPECT_EQ(limit(3), 1226);
    EXPECT_EQ(visible(1, 1), 9);
    EXPECT_EQ(close(1), 0);
    // Handle 3 stays open: unloading the library frees it.
  }
}

}  // namespace
