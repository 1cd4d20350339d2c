#pragma once

// The "inputmap" command of encore-tool:
//   inputmap preprocess FILE    the text the parser reads
//   inputmap tree FILE NAME     the folded tree of one statement
//   inputmap code FILE NAME     the compiled code of one statement
//   inputmap check FILE         compiles the 199 input states as the game does
// `check` prints the messages (file(line): text), the number of states that
// compiled and the code words used; it fails (exit 1) on any message.

#include <cstdio>
#include <string>
#include <vector>

namespace inputmaptool {

int RunInputMapCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err);

// The check alone, for mkdisc: true when the map compiles without a message.
bool CheckInputMap(const std::string& path, std::FILE* out, std::FILE* err);

}  // namespace inputmaptool
