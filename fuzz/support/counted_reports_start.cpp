// Installs the counting of the game's reports (counted_reports.h) in every
// libFuzzer target. libFuzzer calls this once, after its own streams are set
// up and before the first input, whether it searches or runs given files.
#include <cstring>

#include "counted_reports.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // The program is named after its target; the arguments live as long as
    // the process, as the counts' line at exit needs.
    const char* target = *argc > 0 ? (*argv)[0] : "fuzz target";
    if (const char* slash = std::strrchr(target, '/')) {
        target = slash + 1;
    }
    fuzzsupport::CountGameReports(target);
    return 0;
}
