// A library with thread-local data, loaded at run time: each thread's block
// of it is allocated with malloc at the thread's first use, as the driver's
// and the compiler libraries' blocks are.

thread_local char block[40];

extern "C" char* touchBlock() {
    block[0] = 1;
    return block;
}
