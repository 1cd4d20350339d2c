#pragma once

// Input-map files read from the disc through the engine's file layer: the
// loader the game and the tools that run the game's input use.

#include "dance/input/input_map_io.h"

class cDiscInputMapFiles final : public iInputMapFiles {
public:
    bool load(const std::string& path, std::vector<unsigned char>& data) override;
};
