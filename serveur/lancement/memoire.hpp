#pragma once
// The allocator's settings for a serving process.

namespace zarn::lancement {

// Two malloc arenas for the whole process, set before any thread exists. glibc otherwise gives
// each pool thread a heap of its own as it builds a large reply, and keeps every heap's peak: a
// few tours of a long story's screens left gigabytes resident that no later request reused.
void regler_memoire();

}  // namespace zarn::lancement
