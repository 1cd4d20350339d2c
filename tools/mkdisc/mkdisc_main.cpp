// mkdisc CONTENT_DIR DISC_DIR: builds the demo disc (see mkdisc.h).

#include <cstdio>

#include "mkdisc.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: mkdisc CONTENT_DIR DISC_DIR\n");
        return 2;
    }
    return mkdisc::RunMkdisc(argv[1], argv[2], stdout, stderr);
}
