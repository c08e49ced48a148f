// The histograph (HIST) and the replay (RPLS, RPLT, RPLE) of a save. The replay dates its turns
// from the histograph, so it is read second.
#include "civ/Game.h"
#include "civ/SaveRecord.h"

namespace CIV {

namespace {

// Victory points are recorded in the histograph when the game's rules have this bit.
constexpr int32_t recordsVictoryPoints = 0x2000;

// Fewest bytes of one histogram turn (turn, date, player count) and of one player in it.
constexpr int64_t minTurnBytes = 12;
constexpr int64_t minTurnPlayerBytes = 16;

// A replay turn: its RPLT chunk (name, length, turn, reload byte) and its event count; an event:
// its RPLE chunk (name, length, command, player, x, y) and the NUL of its name.
constexpr int64_t minReplayTurnBytes = 8 + 5 + 4;
constexpr int64_t minReplayEventBytes = 8 + 6 + 1;

// Event kinds by the "Cmd" byte; version-24 saves number their commands differently.
uint8_t EventKind(int32_t cmd, int savVersionCode) {
  static const uint8_t before24[15] = {0, 1, 1, 2, 3, 7, 7, 6, 6, 6, 6, 6, 4, 5, 5};
  static const uint8_t from24[15] = {0, 0, 1, 1, 2, 3, 7, 6, 6, 6, 6, 6, 4, 4, 5};
  if (cmd < 0 || cmd > 14) return 6;
  return savVersionCode >= 9 ? from24[cmd] : before24[cmd];
}

// Reads one block of `count` values into the field `member` of every player of a turn.
void ReadBlock(File& file, HistogramEntry::PlayerInfo* players, int32_t count,
               int32_t HistogramEntry::PlayerInfo::*member, const char* label) {
  for (int32_t k = 0; k < count; ++k) players[k].*member = file.ReadLong(label);
}

}  // namespace

void Game::ReadHistograph(File& file) {
  file.Trace("Histograph : [HIST]");
  file.Indent();
  file.SeekChunk(File::chunkHIST, true);

  int32_t turns = file.ReadLong("Turns");
  delete[] histogram;
  histogram = nullptr;
  histogramCount = turns;
  if (turns > 0) {
    file.CheckCount(turns, minTurnBytes);
    histogram = new HistogramEntry[size_t(turns)];
  }
  file.ReadLong("LEADUsedMask");

  const bool victoryPoints = (RulesBits & recordsVictoryPoints) != 0;
  for (int32_t t = 0; t < turns; ++t) {
    HistogramEntry& entry = histogram[t];
    entry.turn = file.ReadLong("turn");
    entry.date = file.ReadLong("date");
    entry.playerCount = file.ReadLong("playerCountcivs");
    if (entry.playerCount <= 0) continue;
    file.CheckCount(entry.playerCount, minTurnPlayerBytes + (victoryPoints ? 4 : 0));
    entry.players = new HistogramEntry::PlayerInfo[size_t(entry.playerCount)];
    file.Indent();
    ReadBlock(file, entry.players, entry.playerCount, &HistogramEntry::PlayerInfo::playerNo,
              "playerNo");
    ReadBlock(file, entry.players, entry.playerCount, &HistogramEntry::PlayerInfo::power, "power");
    ReadBlock(file, entry.players, entry.playerCount, &HistogramEntry::PlayerInfo::score, "score");
    ReadBlock(file, entry.players, entry.playerCount, &HistogramEntry::PlayerInfo::culture,
              "culture");
    if (victoryPoints)
      for (int32_t k = 0; k < entry.playerCount; ++k) file.ReadLong("victoryPoints");
    file.Unindent();
  }
  file.Unindent();
}

void Game::ReadReplay(File& file) {
  file.SeekChunk(File::chunkRPLS, true);
  int32_t count = file.ReadLong("RPLS");
  delete[] replay;
  replay = nullptr;
  replayCount = count;
  if (count > 0) {
    file.CheckCount(count, minReplayTurnBytes);
    replay = new ReplayEntry[size_t(count)];
  }

  for (int32_t i = 0; i < count; ++i) {
    ReplayEntry& entry = replay[i];
    file.SeekChunk(File::chunkRPLT, true);
    SaveRecord turn = SaveRecord::Chunk(file, "RPLT Length");
    entry.turn = turn.Long(0, "turn");
    entry.ReloadIndicator = turn.Byte(4, "ReloadIndicator") == 1;
    bool dated = entry.turn >= 0 && entry.turn < histogramCount && histogram;
    entry.date = dated ? histogram[entry.turn].date : -1;
    turn.End("RPLT");

    entry.eventCount = file.ReadLong("eventCount");
    if (entry.eventCount <= 0) continue;
    file.CheckCount(entry.eventCount, minReplayEventBytes);
    entry.events = new ReplayEntry::Event[size_t(entry.eventCount)];
    for (int32_t j = 0; j < entry.eventCount; ++j) {
      ReplayEntry::Event& event = entry.events[j];
      file.SeekChunk(File::chunkRPLE, true);
      SaveRecord record = SaveRecord::Chunk(file, "RPLE Length");
      event.Kind = EventKind(record.Byte(0, "Cmd"), savVersionCode);
      event.Player = record.Byte(1, "Player#");
      event.X = record.Word(2, "X");
      event.Y = record.Word(4, "Y");
      record.End();
      event.Name = file.ReadCString("Name");
    }
  }
}

}  // namespace CIV
