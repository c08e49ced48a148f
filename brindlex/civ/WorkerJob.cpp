/*
 * Out-of-line constructors and destructor for a worker-job row; the texts become QUIV::String
 * members.
 */
#include "civ/WorkerJob.h"

namespace CIV {

WorkerJob::WorkerJob() = default;

// The four int32_t parameters sit next to each other, so swapping two still compiles and fills the
// wrong fields.
WorkerJob::WorkerJob(const char* name_, const char* civilopediaEntry_, int32_t turnsToComplete_,
                     int32_t required_, int32_t requiredResource1_, int32_t requiredResource2_,
                     const char* order_)
    : name(name_), civilopediaEntry(civilopediaEntry_), turnsToComplete(turnsToComplete_),
      required(required_), requiredResource1(requiredResource1_),
      requiredResource2(requiredResource2_), order(order_) {}

WorkerJob::~WorkerJob() = default;

}  // namespace CIV
