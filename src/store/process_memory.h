#pragma once

namespace cw {

// Keeps the C library's allocator from holding on to what the program freed. By default every
// thread that allocates gets an arena of its own, which keeps what it freed after the thread is
// gone (the side readers and a report's readers would each leave one behind), and a large block
// once freed raises the size above which blocks are mapped on their own, so later ones stay in
// the heap after they are freed. Two arenas and a fixed 128 KB threshold instead. Call once at
// start, before any thread starts.
void tuneAllocator() noexcept;

// Gives memory freed by the allocator back to the system, so the process does not stay as large
// as its busiest moment. Cheap (a walk over the free lists); call it when work spread over
// threads has ended.
void returnFreedMemory() noexcept;

// Qt's own pool of worker threads (image conversions, scaling) starts one thread per processor
// and keeps each a while after its work; on a 15-processor machine a report preview started
// eight, each with its stack and its share of the allocator. Two are enough for the windows'
// small images.
void limitQtWorkerThreads();

} // namespace cw
