#pragma once

// The "oplx" commands of encore-tool:
//   oplx asm SOURCE OUT.abk [--ast OUT.ast]   assemble a bank source
//   oplx dump BANK                            print a bank as the runtime reads it
// `arguments` start after the word "oplx". Returns the exit code.

#include <cstdio>
#include <string>
#include <vector>

namespace oplxasm {

int RunOplxCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err);

}  // namespace oplxasm
