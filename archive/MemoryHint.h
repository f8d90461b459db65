#pragma once
// Hints to the memory system about large buffers. They change nothing but speed.
#include <cstddef>

// A buffer of n bytes at p is about to be filled from start to end: where the system offers
// large pages for ordinary memory on request, the whole large pages inside it ask for them
// (one fault per 2 MB instead of one per 4 KB). Call it before the bytes are first written.
void adviseLargeBuffer(void* p, size_t n);
