// Closes a window as its close button would:  wm-close WINDOW-ID
#include <cstdio>
#include <cstdlib>

#include "wm_delete.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: wm-close WINDOW-ID\n");
        return 2;
    }
    if (!SendWmDelete(std::strtoul(argv[1], nullptr, 0))) {
        std::fprintf(stderr, "wm-close: no display\n");
        return 1;
    }
    return 0;
}
