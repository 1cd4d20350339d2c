#include "gameflow/app_service_standins.h"

namespace app_standin {

namespace {
int32_t gRunCounts[kServiceCount] = {};
}  // namespace

void Ran(eService service) {
    if (service >= 0 && service < kServiceCount) {
        gRunCounts[service] += 1;
    }
}

int32_t RunCount(eService service) {
    return service >= 0 && service < kServiceCount ? gRunCounts[service] : 0;
}

void ClearRunCounts() {
    for (int32_t& count : gRunCounts) {
        count = 0;
    }
}

}  // namespace app_standin
