#pragma once

#include <QtGlobal>

#include <functional>

// Runs `work(chunk, begin, end)` over ParallelChunks() contiguous chunks of
// [0, count), numbered in order. The calling thread works through the chunks
// and a few pool threads kept for this help when they get to run; nobody
// waits for a helper that has not started, so on a busy machine the caller
// simply does most of the work itself. Returns when every chunk is done.
// Chunks hold at least half of `minPerThread` items, and a count below twice
// `minPerThread` runs on the caller alone. The chunks must only read what they
// share. An exception from a chunk is rethrown here after all have ended.
void ParallelFor(qsizetype count, qsizetype minPerThread,
                 const std::function<void(int, qsizetype, qsizetype)>& work);

// How many chunks ParallelFor cuts `count` items into.
int ParallelChunks(qsizetype count, qsizetype minPerThread);
