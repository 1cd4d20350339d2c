#pragma once

// Large host blocks of a fuzz target, kept when the program frees them and
// handed out again for the same size and alignment.
//
// Some parsers and readers take a block of fixed size whatever the input (a
// parser's node pool, a stream reader's ring). Above the sanitizer's pooled
// block sizes each one is a fresh mapping, paged in and unmapped again on
// every input, which costs more than the work done in it.
//
// What the sanitizers check stays checked: a kept block is poisoned until it
// is handed out again (a use after free is reported as a use of poisoned
// memory), every block is allocated at its exact size (a read past its end
// meets the redzone), a second delete of a kept block halts the program, and
// a large block the program loses is still reported as a leak. A block
// handed out again holds what a fresh one holds in the fuzz build (the
// sanitizer's fill byte over its first 4 KiB, zeros after), so nothing of
// one input reaches the next through it. At most 16 blocks and 128 MiB are
// kept.

#include "core/memory/MemorySystem.h"

namespace fuzzsupport {

// Routes the program's host blocks (the global new and delete forms) through
// the reuse; later calls do nothing. Call it before the first input's work.
void ReuseLargeHostBlocks();

// The same blocks as a source of their own, for an allocator that takes its
// blocks from one (hostsupport::HostAllocator) instead of the global new
// forms; it needs no ReuseLargeHostBlocks.
const Memory::tHostBlockSource* ReusedHostBlockSource();

// Large blocks handed out again since the start (for the tests).
unsigned long ReusedHostBlockCount();

}  // namespace fuzzsupport
