#ifndef BRINDLEX_CIV_HISTOGRAMENTRY_H
#define BRINDLEX_CIV_HISTOGRAMENTRY_H

#include <cstdint>

namespace CIV {

// One turn of the histograph: every player's power, score and culture.
class HistogramEntry {
public:
  class PlayerInfo {
  public:
    PlayerInfo();
    virtual ~PlayerInfo();

    int32_t playerNo = -1;
    int32_t power = -1;
    int32_t score = -1;
    int32_t culture = -1;
  };

  HistogramEntry();
  virtual ~HistogramEntry();
  HistogramEntry(const HistogramEntry&) = delete;
  HistogramEntry& operator=(const HistogramEntry&) = delete;

  int32_t turn = -1;
  int32_t date = -1;
  int32_t playerCount = 0;
  PlayerInfo* players = nullptr;  // playerCount entries, or none
};

}  // namespace CIV

#endif
