#pragma once

// Where cutscene scripts are read from. By default the XML reader loads them
// through the engine file layer; a source installed here (tools, tests)
// serves the texts from memory instead.

// Returns the script text and its size, or null when there is no such script.
using tIGCScriptSource = const char* (*)(const char* path, int* size);

void IGCSetScriptSource(tIGCScriptSource source);
tIGCScriptSource IGCGetScriptSource();
