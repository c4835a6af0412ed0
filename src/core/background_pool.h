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

class QThreadPool;

namespace ruvo {

// As many threads as the machine has cores. None before the application
// object exists or once it is being destroyed: its destruction waits for
// the jobs that are running.
QThreadPool *backgroundPool();

} // namespace ruvo
