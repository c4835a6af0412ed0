#pragma once
// The threads the program's own work off the UI thread runs on: decoding
// and reading replies, encoding a held paste, decoding map tiles, freeing
// large lists. Not QThreadPool::globalInstance(): Qt's painter splits a
// large fill across that pool and waits for the pieces, so a long job of
// ours there held a paint until it ended (a 50 MB paste's encoding, some
// 300 ms).
//
//   if (QThreadPool *pool = backgroundPool())
//       pool->start([list = std::move(old)]() mutable { list = {}; });
//
// Both pools end as the application object goes (its post routines run
// first thing in its destruction): no job of ours runs after that, so none
// touches what the exit handlers free once main has returned.

class QThreadPool;

namespace ruvo {

// As many threads as the machine has cores. None before the application
// object exists or once it is being destroyed: its destruction waits for
// the jobs that are running.
QThreadPool *backgroundPool();

// Up to 16 threads for jobs that mostly wait for what arrives (a reply read
// while it is received), so that waiting never holds up the background
// pool's few. Made and ended as the background pool is. Ending it calls
// `letGo` first (the first caller's is kept), which must make every job
// that waits stop waiting: the end then waits only for work in hand, never
// for a slow server. When there is no pool, the caller's `letGo` is called
// too, so that a job run in place does not wait.
QThreadPool *waitingPool(void (*letGo)());

} // namespace ruvo
