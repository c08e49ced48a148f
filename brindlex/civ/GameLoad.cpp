/*
 * Loads a save or a rules file into a Game. Load clears the game and picks the path from the
 * file's magic number. For a save it reads the header, which fixes savVersionCode and possibly a
 * built-in rules set, then the embedded rules, then the save sections in the order
 * SaveSectionOrder gives, then the end. In either kind of file, rules sections go through
 * DispatchRulesSection, which maps each four-letter chunk to a reader and skips any other chunk.
 * The VER# reader installs the built-in rules and sets bicVersionCode, and versionCode ends as the
 * larger of the two codes.
 */
#include <algorithm>

#include "civ/Game.h"
#include "civ/RulesDispatch.h"
#include "rules/BuiltInRules.h"

namespace CIV {

namespace {

// One known save version: the header's major and minor numbers, the code the readers branch on,
// and an optional factory for the built-in rules that version uses.
struct SaveVersion {
  int32_t major;
  int32_t minor;
  int8_t code;
  RulesSet* (*builtIn)();
};

// Majors 14 to 16 carry no minor in the header, and ReadSavHeader records that as -1. Codes 4 to 8
// install no built-in set.
const SaveVersion saveVersions[] = {
    {14, -1, 1, &BuiltInRulesC}, {15, -1, 2, &BuiltInRulesC}, {16, -1, 3, &BuiltInRulesC},
    {17, 0, 4, nullptr},         {18, 6, 6, nullptr},         {18, 7, 7, nullptr},
    {18, 12, 8, nullptr},        {24, 8, 9, &BuiltInRulesA},  {24, 10, 11, &BuiltInRulesB},
};

struct RulesVersion {
  int32_t major;
  int32_t minor;
  int8_t code;
};

const RulesVersion rulesVersions[] = {
    {2, 5, 1},   {2, 10, 2},  {3, 7, 4},   {3, 8, 4},   {4, 1, 5},  {11, 17, 6},
    {11, 18, 7}, {11, 19, 8}, {12, 6, 9},  {12, 7, 10}, {12, 8, 11},
};

constexpr int32_t saveMarker = 0x1A00;

// The name lookup lives only while one load runs, whatever way the load ends.
struct LookupScope {
  Game& game;
  // The destructor also runs when a reader throws, so neither the lookup nor the default-names
  // flag outlives a failed load.
  ~LookupScope() {
    game.useDefaultNames = false;
    game.nameLookup.RemoveRange(0, game.nameLookup.Count());
  }
};

}  // namespace

void Game::Load(const char* path, bool trace, bool defaultNames) {
  File file;
  Clear();
  LookupScope scope{*this};
  useDefaultNames = defaultNames;
  if (useDefaultNames) {
    // Names always come from BuiltInRulesB's unit types, whatever version the file turns out to
    // be; the stored pointers refer to that set's strings.
    const RulesSet* names = BuiltInRulesB();
    for (int32_t i = 0; i < names->unitTypeCount; ++i) {
      const UnitType& row = names->unitTypes[i];
      nameLookup.Insert({row.civilopediaEntry.c_str(), row.name.c_str()}, INT32_MAX);
    }
    nameLookup.SetCompare(&Game::CompareLookupKeys);
    nameLookup.Sort();
  }

  file.SetTrace(trace);
  int32_t magic = file.OpenFile(path);
  bool rulesFile = magic == File::magicBIC || magic == File::magicBICX;
  file.SkipTo(0, "Start", true);

  versionCode = 0;
  savVersionCode = 0;
  bicVersionCode = 0;
  // Reset only after Clear, which still needed the previous set to tell built-in tables from owned
  // ones.
  builtInRules = nullptr;

  if (rulesFile) {
    ReadRulesFile(file);
  } else {
    ReadSavHeader(file);
    ReadEmbeddedRules(file);
    for (SectionReader reader : SaveSectionOrder(savVersionCode)) (this->*reader)(file);
    ReadSaveEnd(file);
  }
  // For example, a code-9 save whose embedded VER# gives 11 ends with versionCode 11.
  versionCode = std::max(savVersionCode, bicVersionCode);
}

// For code 9 the order is game, council, players, world details, tiles, continents, units and the
// rest; for code 11 the players move after the continents. Code 10 appears in no saveVersions row,
// so in practice the split separates 9 and lower from 11.
std::vector<Game::SectionReader> Game::SaveSectionOrder(int code) {
  std::vector<SectionReader> order{&Game::ReadGameSection, &Game::ReadConsulCouncil};
  if (code <= 10) order.push_back(&Game::ReadPlayers);
  order.insert(order.end(), {&Game::ReadWorldDetails, &Game::ReadTiles, &Game::ReadContinents});
  if (code >= 11) order.push_back(&Game::ReadPlayers);
  order.insert(order.end(), {&Game::ReadUnits, &Game::ReadCities, &Game::ReadColonies,
                             &Game::ReadPalaceView, &Game::ReadHistograph, &Game::ReadReplay});
  return order;
}

// A save that ends right after the replay gets no PEER read; the trade flags are set either way.
void Game::ReadSaveEnd(File& file) {
  if (!file.AtEnd()) ReadPeer(file);
  SetTradeFlags();
}

void Game::ReadSavHeader(File& file) {
  file.CheckLong(File::magicCIV3);
  file.CheckWord(saveMarker);
  savMajorVersion = file.ReadLong("Major Version");
  // For example, major 24 with minor 10 matches code 11 and installs BuiltInRulesB, while major 15
  // reads no minor and matches code 2.
  savMinorVersion = savMajorVersion > 16 ? file.ReadLong("Minor Version") : -1;
  for (const SaveVersion& v : saveVersions) {
    if (v.major == savMajorVersion && v.minor == savMinorVersion) {
      savVersionCode = v.code;
      if (v.builtIn) builtInRules = v.builtIn();
      return;
    }
  }
  QUIV::String text("Unsupported .sav version. Major Version = ");
  text += savMajorVersion;
  if (savMajorVersion > 16) {
    text += ". Minor Version = ";
    text += savMinorVersion;
  }
  throw text;
}

void Game::ReadEmbeddedRules(File& file) {
  file.SeekChunk(File::chunkBIC, true);
  int32_t length = file.ReadLong("Length");
  // Positions are widened to 64 bits so that adding a 32-bit length cannot overflow; e.g. Tell 100
  // and Length 40 give chunkEnd 140.
  int64_t chunkEnd = int64_t(file.Tell()) + length;
  int32_t embeddedLength = file.ReadLong("EmbeddedBICLength");
  file.SkipTo(chunkEnd, "UNKNOWN", false);
  // The embedded rules start at chunkEnd and run EmbeddedBICLength bytes; sections are dispatched
  // until the position reaches rulesEnd.
  int64_t rulesEnd = int64_t(file.Tell()) + embeddedLength;
  file.ReadLong("BICQ or BICX");
  file.SeekChunk(File::chunkVERS, true);
  ReadVersion(file);
  while (file.Tell() < rulesEnd) DispatchRulesSection(file.ReadChunkType(), file);
}

void Game::ReadRulesFile(File& file) {
  file.ReadLong("BICQ or BICX");
  file.SeekChunk(File::chunkVERS, true);
  ReadVersion(file);
  // A rules file has no save header, so its BIC code also serves as the save code for readers that
  // branch on savVersionCode.
  savVersionCode = bicVersionCode;
  while (!file.AtEnd()) DispatchRulesSection(file.ReadChunkType(), file);
}

void Game::ReadVersion(File& file) {
  file.Indent();
  if (file.ReadLong("Count") != 1) throw "More than one entry in VER#";
  int32_t length = file.ReadLong("Length");
  int64_t start = file.Tell();
  file.ReadLong("CDCDCDCD");
  // Runs at this point, once the save header has set builtInRules and before any rules section
  // replaces a table.
  InstallBuiltInRules();
  file.CheckLong(0);
  version.BICMajorVersion = file.ReadLong("BICMajorVersion");
  version.BICMinorVersion = file.ReadLong("BICMinorVersion");
  bool known = false;
  for (const RulesVersion& v : rulesVersions) {
    if (v.major == version.BICMajorVersion && v.minor == version.BICMinorVersion) {
      bicVersionCode = v.code;
      known = true;
      break;
    }
  }
  // An unknown pair is accepted when an earlier VER# already set bicVersionCode; that earlier code
  // is then kept.
  if (!known && bicVersionCode == 0) {
    QUIV::String text("Unsupported .bic version. Major Version = ");
    text += version.BICMajorVersion;
    text += ". Minor Version = ";
    text += version.BICMinorVersion;
    throw text;
  }
  version.Description = file.ReadString(640, "Description");
  version.Title = file.ReadString(64, "Title");
  // Skips whatever the entry holds past the title, measured from start, so the next section begins
  // at the right place.
  file.SkipTo(start + length, "UNKNOWN", false);
  file.Unindent();
}

// Passes over a section without reading it: a count, then each row's own length, which lets the
// reader jump to the next row.
void Game::SkipSection(File& file) {
  int32_t count = file.ReadLong("UNKNOWN Count");
  file.Indent();
  for (int32_t i = 0; i < count; ++i) {
    if (file.IsTracing()) {
      QUIV::String line("UNKNOWN #");
      line += i;
      file.Trace(line.c_str());
    }
    file.Indent();
    int32_t rowLength = file.ReadLong("unknownLength");
    file.SkipTo(int64_t(file.Tell()) + rowLength, "UNKNOWN", false);
    file.Unindent();
  }
  file.Unindent();
}

void Game::ReadPeer(File& file) {
  file.SeekChunk(File::chunkPEER, true);
  file.ReadLong("PEER length");
  file.ReadLong("PEER long 1");
  file.ReadLong("PEER long 2");
  file.ReadLong("PEER long 3");
  file.ReadLong("PEER long 4");
}

// Only ever sets HasSeaTrade and HasOceanTrade and never clears them. Sea trade comes from a known
// tech with flag 0x2000 or from any completed building whose greatWondersBits has bit 0 set. Ocean
// trade comes from a known tech with flag 0x4000.
void Game::SetTradeFlags() {
  if (!players) return;
  // The players table has 32 slots whatever a damaged count says.
  int32_t inPlay = std::min(playerCount, maxPlayers);
  for (int32_t p = 0; p < inPlay; ++p) {
    Player& player = players[p];
    // Shifting an unsigned value keeps p = 31 defined; it yields 0x80000000, which reads as a
    // negative int32.
    int32_t bit = int32_t(uint32_t(1) << p);
    if (!player.HasSeaTrade && TechMask) {
      for (int32_t t = 0; t < techCount; ++t) {
        if ((TechMask[t] & bit) && (techs[t].flagBits & 0x2000)) {
          player.HasSeaTrade = true;
          break;
        }
      }
    }
    if (!player.HasSeaTrade) {
      // Bounded by both counts, so a per-player list of either length stays inside buildingTypes.
      int32_t buildings = std::min(player.CompletedBuildingCount.Count(), buildingTypeCount);
      for (int32_t b = 0; b < buildings; ++b) {
        if (player.CompletedBuildingCount[b] > 0 && (buildingTypes[b].greatWondersBits & 0x1)) {
          player.HasSeaTrade = true;
          break;
        }
      }
    }
    if (!player.HasOceanTrade && TechMask) {
      for (int32_t t = 0; t < techCount; ++t) {
        if ((TechMask[t] & bit) && (techs[t].flagBits & 0x4000)) {
          player.HasOceanTrade = true;
          break;
        }
      }
    }
  }
}

Game::SectionReader RulesReaderFor(int chunk) {
  switch (chunk) {
    case File::chunkBLDG: return &Game::ReadBuildingTypes;
    case File::chunkCTZN: return &Game::ReadCitizenTypes;
    case File::chunkCULT: return &Game::ReadCultureOpinions;
    case File::chunkDIFF: return &Game::ReadDifficultyLevels;
    case File::chunkERAS: return &Game::ReadEras;
    case File::chunkESPN: return &Game::ReadEspionages;
    case File::chunkEXPR: return &Game::ReadCombatExperiences;
    case File::chunkGOOD: return &Game::ReadNaturalResources;
    case File::chunkGOVT: return &Game::ReadGovernmentTypes;
    case File::chunkRULE: return &Game::ReadGeneralRules;
    case File::chunkPRTO: return &Game::ReadUnitTypes;
    case File::chunkRACE: return &Game::ReadRaces;
    case File::chunkTECH: return &Game::ReadTechs;
    case File::chunkTFRM: return &Game::ReadWorkerJobs;
    case File::chunkTERR: return &Game::ReadTerrainTypes;
    case File::chunkWSIZ: return &Game::ReadWorldSizes;
    case File::chunkWCHR: return &Game::ReadWorldCharacteristics;
    case File::chunkWMAP: return &Game::ReadWorldMap;
    case File::chunkTILE: return &Game::ReadRulesTiles;
    case File::chunkCONT: return &Game::ReadRulesContinents;
    case File::chunkGAME: return &Game::ReadScenarioProperties;
    case File::chunkFLAV: return &Game::SkipFlavors;
    // A VER# found among the rules sections goes back through ReadVersion, which installs the
    // built-in tables again and may update bicVersionCode.
    case File::chunkVERS: return &Game::ReadVersion;
    // SLOC, CITY, UNIT, CLNY, LEAD, every other chunk and names of no chunk are passed over.
    default: return &Game::SkipSection;
  }
}

void Game::DispatchRulesSection(int chunk, File& file) { (this->*RulesReaderFor(chunk))(file); }

}  // namespace CIV
