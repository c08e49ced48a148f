/*
 * Packs plain spec structs into the byte image of a save's sections for tests. Each section
 * function writes its fields into fixed-size Records, whose unwritten bytes keep a fill value. It
 * wraps each Record under a four-letter chunk name and appends the variable-length data after it
 * with a Writer. The version code chooses record sizes, optional field blocks and how many chunks
 * a section has. BuildSaveOf takes table counts from the code's built-in rules set unless they are
 * given, forces the GAME counts to match the contents, emits every section in a fixed order and
 * passes the bytes with the code's (major, minor) to BuildSave.
 */
#include "support/SaveSectionsBuilder.h"

#include <stdexcept>

#include "civ/RulesSet.h"
#include "rules/BuiltInRules.h"

namespace TestFiles {

namespace {

// Wraps a record's bytes as one named chunk through SaveChunk, so the chunk's length always equals
// the record's current size.
Bytes Chunk(const char* name, const Record& body) { return SaveChunk(name, body.bytes()); }

// Lets short spec vectors stand for whole tables: with five techs and a techMask of two entries,
// GameSection writes those two values and then three fallbacks of 0.
template <class T>
T ValueOr(const std::vector<T>& values, size_t i, T fallback) {
  return i < values.size() ? values[i] : fallback;
}

}  // namespace

// The spaceship part count comes from the first general rule; a set with no general rules gives 0,
// so PlayerSection writes no spaceship words.
TableCounts CountsOf(const RulesSet& set) {
  TableCounts counts;
  counts.techs = set.techCount;
  counts.buildings = set.buildingTypeCount;
  counts.unitTypes = set.unitTypeCount;
  counts.resources = set.naturalResourceCount;
  counts.spaceshipParts =
      set.generalRuleCount > 0 ? set.generalRules[0].numberOfSpaceshipParts : 0;
  return counts;
}

// Only the listed codes map to a version; any other code, such as 5 or 10, throws logic_error, so
// a test with an unsupported code fails instead of writing an unknown header.
SaveVersionOf VersionOfCode(int code) {
  switch (code) {
    case 1: return {14, -1};
    case 2: return {15, -1};
    case 3: return {16, -1};
    case 4: return {17, 0};
    case 6: return {18, 6};
    case 7: return {18, 7};
    case 8: return {18, 12};
    case 9: return {24, 8};
    case 11: return {24, 10};
    default: throw std::logic_error("no save version has code " + std::to_string(code));
  }
}

// Every code up to 3 reads with set C, 9 with A and 11 with B; other codes give null, which
// BuildSaveOf turns into all-zero counts.
const RulesSet* BuiltInSetOfCode(int code) {
  if (code <= 3) return BuiltInRulesC();
  if (code == 9) return BuiltInRulesA();
  if (code == 11) return BuiltInRulesB();
  return nullptr;
}

Bytes GameSection(const GameSpec& g, int code, const TableCounts& counts) {
  // The default body is 300 bytes before code 6, 600 from code 6 and 848 from code 9, which
  // matches the blocks written below; a non-negative g.length replaces that size.
  size_t size = code >= 9 ? 848 : code >= 6 ? 600 : 300;
  Record body(g.length >= 0 ? size_t(g.length) : size, 0xEE);
  body.Long(4, g.preferencesBits)
      .Long(8, g.rulesBits)
      .Long(16, g.difficulty)
      .Long(24, g.unitCount)
      .Long(28, g.cityCount)
      .Long(32, g.colonyCount)
      .Long(44, g.victoryType)
      .Long(48, g.winLoss)
      .Long(56, g.turn)
      .Long(64, g.randomSeed)
      .Long(72, g.aiPlayersBits)
      .Long(76, g.remainingPlayersBits)
      .Byte(108, g.powerBarCheck)
      .Byte(109, g.megaTrainerXLCheck)
      .Long(292, g.continentCount)
      .Long(296, g.playerCount);
  // Fields from offset 300 onward exist only in the 600- and 848-byte layouts.
  if (code >= 6) {
    body.Long(300, g.airBaseCount)
        .Long(304, g.victoryPointLocationCount)
        .Long(308, g.radarTowerCount)
        .Long(312, g.outpostCount)
        .Text(321, 228, g.adminPassword)
        .Long(588, g.victoryPointLimit)
        .Long(592, g.turnLimit)
        .Long(596, g.timePlayed);
  }
  // The culture and domination values lie past offset 600, so only the 848-byte layout of code 9
  // and up holds them.
  if (code >= 9) {
    body.Long(808, g.cultureValueFor1City)
        .Long(812, g.cultureValueForCivilization)
        .Long(816, g.terrainForDomination)
        .Long(820, g.populationForDomination);
  }
  // These values follow the GAME chunk outside its length: continent indices 0..n-1, one tech mask
  // per tech (default 0), one wonder city per building type (default -1), then one zero byte per
  // building type. Their number depends on counts, so the counts must match the rules set the
  // reader uses.
  Writer after;
  for (int32_t c = 0; c < g.continentCount; ++c) after.Long(c);
  for (int32_t t = 0; t < counts.techs; ++t) after.Long(ValueOr(g.techMask, size_t(t), 0));
  for (int32_t b = 0; b < counts.buildings; ++b)
    after.Long(ValueOr(g.greatWonderCityID, size_t(b), -1));
  for (int32_t b = 0; b < counts.buildings; ++b) after.Byte(0);
  return Concat({Chunk("GAME", body), after.bytes()});
}

Bytes ConsulSection(int32_t length) { return Chunk("CNSL", Record(size_t(length), 0xCC)); }

// Three WRLD chunks of 2, 164 and 52 bytes; only height, width and worldSize come from the spec,
// and every other value is fixed.
Bytes WorldSection(const WorldSpec& w) {
  Record first(2);
  first.Word(0, 1);
  Record second(164, 0xEE);
  second.Long(0, 1).Long(4, w.height).Long(8, 7).Long(12, 8).Long(16, 70);
  second.Long(24, w.width).Long(156, 12345).Long(160, 0);
  Record third(52);
  for (int i = 0; i < 12; ++i) third.Long(size_t(4 * i), i);
  third.Long(48, w.worldSize);
  return Concat({Chunk("WRLD", first), Chunk("WRLD", second), Chunk("WRLD", third)});
}

// Before code 9, overlay, terrain and bonus go as bytes 16 to 18 of TILE#1. From code 9 those
// bytes are zero and the values move into TILE#2, with the overlay and bonus as longs and the
// terrain as byte 5.
Bytes TileChunks(const TileSpec& t, int code) {
  Record first(36, 0xEE);
  first.Byte(0, t.riverInfo)
      .Byte(1, t.ownerCiv)
      .Long(4, t.resourceIndex)
      .Long(8, t.topUnitID)
      .Byte(12, 1)
      .Byte(13, 2)
      .Byte(16, code >= 9 ? 0 : t.overlayBits)
      .Byte(17, code >= 9 ? 0 : t.terrainBits)
      .Byte(18, code >= 9 ? 0 : t.bonusBits)
      .Byte(19, t.riverData)
      .Word(20, t.barbCampID)
      .Word(22, t.cityID)
      .Word(24, t.colonyID)
      .Word(26, t.continent);
  Record fourth(128, 0xEE);
  fourth.Long(0, t.exploredByBits).Long(4, 0).Long(8, 0).Long(12, 0);
  fourth.Word(20, t.cityWorkingTileID);
  // One trade-route word and one known-bonus byte for each of the 32 player slots.
  for (size_t p = 0; p < 32; ++p) fourth.Word(22 + 2 * p, t.tradeRoute[p]);
  for (size_t p = 0; p < 32; ++p) fourth.Byte(86 + p, t.knownBonusBits[p]);
  if (code < 9) return Concat({Chunk("TILE", first), Chunk("TILE", fourth)});
  Record second(12, 0xEE);
  second.Long(0, t.overlayBits).Byte(5, t.terrainBits).Long(8, t.bonusBits);
  return Concat({Chunk("TILE", first), Chunk("TILE", second), Chunk("TILE", Record(4, 0xEE)),
                 Chunk("TILE", fourth)});
}

// The CONT chunks are followed, outside any chunk, by one long per resource holding its index.
Bytes ContinentSection(const std::vector<std::pair<int32_t, int32_t>>& continents,
                       int32_t resources) {
  Writer w;
  for (const auto& [type, tileCount] : continents)
    w.Append(Chunk("CONT", Record(8).Long(0, type).Long(4, tileCount)));
  for (int32_t r = 0; r < resources; ++r) w.Long(r);
  return w.bytes();
}

// From code 6 the LEAD record grows from 4476 to 5532 bytes. Every field past offset 228 moves 56
// bytes later, for example armyCount from 308 to 364 and the war-status bytes from 3292 to 3348.
Bytes PlayerSection(const PlayerSpec& p, int code, const TableCounts& counts, int32_t continents) {
  const bool newer = code >= 6;
  Record lead(newer ? 5532 : 4476, 0xEE);
  lead.Long(0, p.playerNo)
      .Long(4, p.raceNo)
      .Long(12, 100)
      .Long(16, p.capitalCityID)
      .Long(20, 2)
      .Long(32, 0)
      .Long(40, p.gold1)
      .Long(44, p.gold2)
      .Float(48, p.score)
      .Long(128, 0)
      .Long(132, p.government)
      .Long(136, 0)
      .Long(216, p.era)
      .Long(220, 0)
      .Long(224, p.currentResearch)
      .Long(228, 0);
  lead.Long(newer ? 364 : 308, p.armyCount)
      .Long(newer ? 376 : 320, p.cityCount)
      .Long(newer ? 400 : 344, p.taxRate);
  for (size_t q = 0; q < 32; ++q) {
    lead.Byte((newer ? 3348 : 3292) + q, p.warStatus[q]);
    lead.Long((newer ? 3732 : 3676) + 4 * q, p.contact[q]);
    lead.Long((newer ? 4116 : 4060) + 4 * q, p.embargos[q]);
  }
  lead.Long(newer ? 4316 : 4260, p.colour)
      .Text(newer ? 4320 : 4264, 32, p.name)
      .Text(newer ? 4456 : 4400, 40, p.adjective);
  if (newer) {
    lead.Long(4528, p.victoryPoints).Text(4584, 228, p.password).Long(4844, p.citiesFoundedCount);
  }

  Writer w;
  w.Append(Chunk("LEAD", lead));
  // Diplomatic entries are grouped by partner: for each of the 32 slots, a count and then (type,
  // data1, data2) for every entry whose first value is that slot. An entry naming a slot outside
  // 0..31 is never written.
  for (int32_t q = 0; q < 32; ++q) {
    std::vector<std::array<int32_t, 4>> towards;
    for (const auto& entry : p.diploEntries)
      if (entry[0] == q) towards.push_back(entry);
    w.Long(int32_t(towards.size()));
    for (const auto& entry : towards) w.Long(entry[1]).Long(entry[2]).Long(entry[3]);
  }
  // A slot with a negative raceNo, which is the PlayerSpec default, skips this whole per-table
  // block and goes straight to CULT, so its size depends only on the fixed chunks and its research
  // queue.
  if (p.raceNo >= 0) {
    for (int32_t b = 0; b < counts.buildings; ++b) w.Word(b == 0 ? p.firstCompletedBuilding : 0);
    for (int32_t b = 0; b < counts.buildings; ++b) w.Word(0);
    for (int32_t b = 0; b < counts.buildings; ++b) w.Word(0);
    for (int32_t b = 0; b < counts.buildings; ++b) w.Long(-1);
    for (int32_t b = 0; b < counts.buildings; ++b) w.Byte(0);
    for (int32_t u = 0; u < counts.unitTypes; ++u) w.Word(0).Word(0).Word(0);
    for (int32_t s = 0; s < counts.spaceshipParts; ++s) w.Word(s == 0 ? p.firstSpaceshipPart : 0);
    // For each resource, three bytes per player slot, with the first byte set only for slot 1 and
    // the third only for slot 2.
    for (int32_t r = 0; r < counts.resources; ++r)
      for (int32_t q = 0; q < 32; ++q) w.Byte(q == 1).Byte(0).Byte(q == 2);
    for (int32_t r = 0; r < counts.resources; ++r) w.Byte(r == 0 ? p.firstResourceAvailable : 0);
    // Sixteen filler bytes per continent, then from code 2 one zero long per continent.
    for (int32_t c = 0; c < continents; ++c) w.Append(Bytes(16, 0xEE));
    if (code >= 2)
      for (int32_t c = 0; c < continents; ++c) w.Long(0);
  }
  // CULT, the two ESPN chunks and the research queue are written for every slot, including empty
  // ones.
  w.Append(Chunk("CULT", Record(16, 0xEE).Long(4, p.totalCulture)));
  w.Append(Chunk("ESPN", Record(32, 0xEE)));
  w.Append(Chunk("ESPN", Record(32, 0xEE)));
  w.Long(int32_t(p.techQueue.size()));
  for (int32_t tech : p.techQueue) w.Long(tech);
  return w.bytes();
}

Bytes UnitSection(const UnitSpec& u, int code) {
  // The shortest unit record is 279 bytes, 391 from code 3 and 455 from code 9; a non-negative
  // u.length replaces it.
  size_t shortest = code >= 9 ? 455 : code >= 3 ? 391 : 279;
  Record body(u.length >= 0 ? size_t(u.length) : shortest, 0xEE);
  body.Long(0, u.id)
      .Long(4, u.x)
      .Long(8, u.y)
      .Long(12, u.x)
      .Long(16, u.y)
      .Long(20, u.owner)
      .Long(24, u.nationality)
      .Long(28, 0)
      .Long(32, u.unitType)
      .Long(36, 1)
      .Long(40, u.flags1)
      .Long(44, 0)
      .Long(48, 0)
      .Long(56, u.workerJob)
      .Long(64, u.loadedOnUnitID)
      .Long(68, u.flags2)
      .Long(80, 0)
      .Text(84, 60, u.name)
      .Long(144, u.gotoX)
      .Long(148, u.gotoY);
  // c3cFlags sits at offset 451 and is written only when the body is at least 455 bytes, so a
  // shorter u.length override leaves it out.
  if (code >= 9 && body.size() >= 455) body.Long(451, u.c3cFlags);
  Bytes unit = Chunk("UNIT", body);
  // The IDLS chunk follows the unit only from code 9 and only when that flag bit is set.
  if (code >= 9 && (u.c3cFlags & 0x02000000))
    unit = Concat({unit, Chunk("IDLS", Record(8, 0xEE))});
  return unit;
}

// A city is an optional stray 84-byte CITY chunk, then five CITY chunks of 136, 16, 36, 164 and
// 148 bytes, then POPD, one CTZN per citizen, BINF with its entries, BITM and, from code 6, DATE.
Bytes CitySection(const CitySpec& c, int code) {
  Writer w;
  if (c.strayChunkFirst) w.Append(Chunk("CITY", Record(84, 0xEE)));
  Record first(136, 0xEE);
  first.Long(0, c.id)
      .Word(4, c.x)
      .Word(6, c.y)
      .Byte(8, c.owner)
      .Long(12, 2)
      .Long(16, c.flags)
      .Long(20, 0)
      .Long(32, 40)
      .Long(36, 10)
      .Long(40, 0)
      .Long(44, 1)
      .Long(48, 2)
      .Long(52, c.year)
      .Long(60, 3)
      .Long(80, 0);
  Record second(16, 0xEE);
  for (size_t k = 0; k < 9; ++k) second.Byte(k, int32_t(10 + k));
  Record fourth(164, 0xEE);
  fourth.Long(0, 2);
  // Only the owner's slot gets cultureOfOwner; an owner outside 0..31 leaves all 32 entries at 0.
  for (size_t q = 0; q < 32; ++q) fourth.Long(4 + 4 * q, q == size_t(c.owner) ? c.cultureOfOwner : 0);
  fourth.Long(140, 3).Long(144, c.shieldsPerTurn).Long(148, 4);
  Record fifth(148, 0xEE);
  fifth.Text(0, 24, c.name).Long(24, 1);
  for (size_t k = 0; k < 9; ++k) fifth.Long(28 + 8 * k, 0).Long(32 + 8 * k, 0);
  fifth.Long(108, c.corruptGold).Long(120, c.uncorruptGold);
  // Zeroes every long from offset 100 to 144 except 108 and 120, which already hold the corrupt
  // and uncorrupt gold.
  for (size_t off = 100; off <= 144; off += 4)
    if (off != 108 && off != 120) fifth.Long(off, 0);
  w.Append(Chunk("CITY", first))
      .Append(Chunk("CITY", second))
      .Append(Chunk("CITY", Record(36, 0xEE)))
      .Append(Chunk("CITY", fourth))
      .Append(Chunk("CITY", fifth));
  w.Append(Chunk("POPD", Record(8).Long(0, 0).Long(4, int32_t(c.citizens.size()))));
  // Citizen ids are numbered from 100 upward, in the order the citizens are listed.
  int32_t id = 100;
  for (const auto& [type, nationality] : c.citizens) {
    Record citizen(300, 0xEE);
    citizen.Byte(1, 7).Text(2, 262, "Citizen").Long(264, type).Long(268, 1).Long(272, 0);
    citizen.Long(276, c.id).Long(280, id++).Long(284, 0).Long(288, nationality);
    citizen.Long(292, 0).Long(296, 0);
    // Each CTZN chunk is written by hand as its name, a length of 300 and the 300-byte record.
    w.Name("CTZN").Long(300).Append(citizen);
  }
  w.Append(Chunk("BINF", Record(4).Long(0, int32_t(c.buildingEntries.size()))));
  for (const auto& entry : c.buildingEntries) w.Long(entry[0]).Long(entry[1]).Long(entry[2]);
  w.Append(Chunk("BITM", Record(40).Long(32, 0).Long(36, 0)));
  if (code >= 6) {
    Record date(84, 0xEE);
    date.Text(0, 64, "2000 BC").Long(64, 0).Long(68, 0).Long(72, 0).Long(76, c.dateYear);
    w.Append(Chunk("DATE", date));
  }
  return w.bytes();
}

Bytes ColonySection(int32_t id, int32_t x, int32_t y, int32_t controllingPlayer) {
  return Chunk("CLNY", Record(20, 0xEE).Long(0, id).Long(4, x).Long(8, y).Long(12, controllingPlayer));
}

// Each of the 32 PALV records is 148 bytes from code 7 and 144 before it; the extra long at 144
// exists only in the longer form.
Bytes PalaceViews(int code) {
  Writer w;
  for (int i = 0; i < 32; ++i) {
    Record view(code >= 7 ? 148 : 144, 0xEE);
    for (size_t k = 0; k < 32; ++k) view.Long(4 + 4 * k, 0);
    view.Long(140, 0);
    if (code >= 7) view.Long(144, 0);
    w.Append(Chunk("PALV", view));
  }
  return w.bytes();
}

// Values are written column by column: all players' numbers, then all powers, then scores, then
// culture. With victoryPoints, one zero per player follows.
Bytes HistographSection(const std::vector<HistogramTurn>& turns, bool victoryPoints) {
  Writer w;
  w.Name("HIST").Long(int32_t(turns.size())).Long(0x1FF);
  for (const HistogramTurn& t : turns) {
    w.Long(t.turn).Long(t.date).Long(int32_t(t.players.size()));
    for (size_t field = 0; field < 4; ++field)
      for (const auto& player : t.players) w.Long(player[field]);
    if (victoryPoints)
      for (size_t k = 0; k < t.players.size(); ++k) w.Long(0);
  }
  return w.bytes();
}

// Each event is an 11-byte RPLE chunk followed, outside the chunk, by its name bytes and a
// terminating zero.
Bytes ReplaySection(const std::vector<ReplayTurn>& turns) {
  Writer w;
  w.Name("RPLS").Long(int32_t(turns.size()));
  for (const ReplayTurn& t : turns) {
    w.Append(Chunk("RPLT", Record(9, 0xEE).Long(0, t.turn).Byte(4, t.reloadIndicator)));
    w.Long(int32_t(t.events.size()));
    for (const ReplayEvent& e : t.events) {
      w.Append(Chunk("RPLE", Record(11, 0xEE).Byte(0, e.cmd).Byte(1, e.player).Word(2, e.x).Word(4, e.y)));
      w.Append(Bytes(e.name.begin(), e.name.end())).Byte(0);
    }
  }
  return w.bytes();
}

Bytes BuildSaveOf(const SaveContents& s) {
  const int code = s.code;
  TableCounts counts = s.counts;
  // Without caller-given counts, the code's built-in set supplies them; codes with no built-in set
  // get all-zero counts, so no per-table data is written.
  if (!s.countsGiven) {
    const RulesSet* set = BuiltInSetOfCode(code);
    counts = set ? CountsOf(*set) : TableCounts{};
  }
  GameSpec game = s.game;
  // The counts in GAME always follow the lists in the contents, whatever the spec held.
  game.unitCount = int32_t(s.units.size());
  game.cityCount = int32_t(s.cities.size());
  game.colonyCount = int32_t(s.colonies.size());
  game.continentCount = int32_t(s.continents.size());

  Writer players;
  // Exactly 32 player slots are written: missing ones get a default PlayerSpec, and entries past
  // the 32nd are ignored.
  for (size_t i = 0; i < 32; ++i) {
    PlayerSpec slot = i < s.players.size() ? s.players[i] : PlayerSpec{};
    players.Append(PlayerSection(slot, code, counts, game.continentCount));
  }

  Writer map;
  map.Append(WorldSection(s.world));
  // Computed in 64 bits from width × height / 2: the default 4 × 2 world gives 4 tiles, and an odd
  // product rounds down.
  int64_t tileCount = int64_t(s.world.width) * s.world.height / 2;
  for (int64_t i = 0; i < tileCount; ++i)
    map.Append(TileChunks(size_t(i) < s.tiles.size() ? s.tiles[size_t(i)] : TileSpec{}, code));
  map.Append(ContinentSection(s.continents, counts.resources));

  Writer w;
  w.Append(GameSection(game, code, counts));
  w.Append(Bytes{'D', 'A', 'T', 'E', 0, 0, 0, 0});  // between GAME and CNSL, as the game writes
  w.Append(ConsulSection());
  // The player slots come before the map up to code 10 and after it from code 11.
  if (code <= 10) w.Append(players.bytes());
  w.Append(map.bytes());
  if (code >= 11) w.Append(players.bytes());
  for (const UnitSpec& u : s.units) w.Append(UnitSection(u, code));
  for (const CitySpec& c : s.cities) w.Append(CitySection(c, code));
  for (const auto& c : s.colonies) w.Append(ColonySection(c[0], c[1], c[2], c[3]));
  w.Append(PalaceViews(code));
  // Bit 0x2000 of rulesBits adds the victory-point column to every histogram turn.
  w.Append(HistographSection(s.histogram, (game.rulesBits & 0x2000) != 0));
  w.Append(ReplaySection(s.replay));
  if (s.peer) w.Append(PeerChunk());

  // VersionOfCode throws for an unsupported code only here, after every section has already been
  // built.
  SaveVersionOf version = VersionOfCode(code);
  SaveSpec spec;
  spec.major = version.major;
  spec.minor = version.minor;
  spec.sections = w.bytes();
  return BuildSave(spec);
}

}  // namespace TestFiles
