#pragma once
// The two-worker row split of the processing images' fills and conversions: rows top ..
// bottom - 1 are split at half = ceil(n / 2); worker 0 takes the first half, worker 1 the
// rest (possibly nothing). Both are threads started for the call, worker 0 first, and the
// caller waits for both; no worker outlives the call. The workers write disjoint rows and
// share their parameters read-only; nothing is locked.
#include <functional>

#include "VelmCore/VelmCoreExport.h"

// Called on the calling thread before each worker is started, with the worker's index and
// its rows [firstRow, endRow); answering false makes that start fail as if no thread could
// be had. For tests; null (the default) starts every worker. Set it while no fill or
// conversion runs.
typedef bool (*VelmRowWorkerStartHook)(int worker, int firstRow, int endRow);
VELM_EXPORT void VelmRowWorkersSetStartHook(VelmRowWorkerStartHook hook);

// Runs rows(firstRow, endRow) on the two workers. A worker that cannot be started has its
// rows run on the calling thread when runHere is true, and left undone otherwise. Answers
// true when both workers started.
bool VelmRunRowWorkers(int top, int bottom, const std::function<void(int firstRow, int endRow)>& rows,
                       bool runHere);
