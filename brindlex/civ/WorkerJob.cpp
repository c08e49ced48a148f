#include "civ/WorkerJob.h"

namespace CIV {

WorkerJob::WorkerJob() = default;
WorkerJob::~WorkerJob() = default;

}  // namespace CIV
