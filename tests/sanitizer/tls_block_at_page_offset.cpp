// The leak check at exit crashes ("Tracer caught signal 11 ... LeakSanitizer
// has encountered a fatal error") when a thread-local block of a library
// loaded at run time starts 16 bytes into a page: the runtime of GCC 12 (and
// of LLVM up to 16) takes such a block for one with a glibc 2.19 header, reads
// its start and size from the 16 bytes before it, and scans whatever they
// say. Nothing of the project is involved; this places one block there on
// purpose. With intercept_tls_get_addr=0 the check passes, as it must.

#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
char* padding[4096]; // reachable: no leak of its own
}

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    void* module = dlopen(argv[1], RTLD_NOW);
    if (!module) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    auto touch = reinterpret_cast<char* (*)()>(dlsym(module, "touchBlock"));
    // The 40-byte block takes a 64-byte chunk, its data 16 bytes in: allocate
    // until the next chunk starts a page.
    for (char*& p : padding) {
        p = static_cast<char*>(std::malloc(40));
        if (reinterpret_cast<std::uintptr_t>(p) % 4096 == 4096 - 64 + 16)
            break;
    }
    const auto offset = reinterpret_cast<std::uintptr_t>(touch()) % 4096;
    std::printf("thread-local block at page offset %u\n", unsigned(offset));
    return offset == 16 ? 0 : 3; // 3: the block was not placed; nothing shown
}
