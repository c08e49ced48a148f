/*
 * Declares one turn's replay record, which owns a heap array of events freed with delete[] when
 * the record dies, so copying is deleted.
 */
#ifndef BRINDLEX_CIV_REPLAYENTRY_H
#define BRINDLEX_CIV_REPLAYENTRY_H

#include <cstdint>

#include "quiv/String.h"

namespace CIV {

// The replay events of one turn.
class ReplayEntry {
public:
  class Event {
  public:
    Event();
    virtual ~Event();

    uint8_t Kind = 6;
    int32_t X = 0;
    int32_t Y = 0;
    int32_t Player = 0;
    QUIV::String Name;
  };

  ReplayEntry();
  virtual ~ReplayEntry();
  ReplayEntry(const ReplayEntry&) = delete;
  ReplayEntry& operator=(const ReplayEntry&) = delete;

  // Both start at -1 until they are set.
  int32_t turn = -1;
  int32_t date = -1;
  bool ReloadIndicator = false;
  int32_t eventCount = 0;
  Event* events = nullptr;  // eventCount entries, or none
};

}  // namespace CIV

#endif
