#include "gamedata/igcdb/IGCScriptSource.h"

namespace {

tIGCScriptSource gSource = nullptr;

}  // namespace

void IGCSetScriptSource(tIGCScriptSource source) {
    gSource = source;
}

tIGCScriptSource IGCGetScriptSource() {
    return gSource;
}
