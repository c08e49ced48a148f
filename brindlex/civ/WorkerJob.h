#ifndef BRINDLEX_CIV_WORKERJOB_H
#define BRINDLEX_CIV_WORKERJOB_H

#include <cstdint>

#include "quiv/String.h"

namespace CIV {

// One row of the worker-job table.
class WorkerJob {
public:
  WorkerJob();
  // Built-in rows: one argument per field in field order; a null text gives an empty text.
  WorkerJob(const char* name, const char* civilopediaEntry, int32_t turnsToComplete,
            int32_t required, int32_t requiredResource1, int32_t requiredResource2,
            const char* order);
  virtual ~WorkerJob();

  QUIV::String name;
  QUIV::String civilopediaEntry;
  int32_t turnsToComplete = 0;
  int32_t required = 0;
  int32_t requiredResource1 = 0;
  int32_t requiredResource2 = 0;
  QUIV::String order;
};

}  // namespace CIV

#endif
