// The node simulator has no server (src/server/ is the native program's): `serve` and
// `verify-worker` say so instead.
#include <cstdio>

#include "app/cli.h"

namespace vorsilt::cli {

int serve(const Args&) {
    std::fprintf(stderr, "vorsilt serve: this build has no server; the native vorsilt serves\n");
    return 1;
}

int verifyWorker(const Args&) {
    std::fprintf(stderr, "vorsilt verify-worker: this build has no server\n");
    return 1;
}

}  // namespace vorsilt::cli
