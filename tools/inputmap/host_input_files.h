#pragma once

// Input-map files read from the host for the content tools. Only files in
// the top file's folder or below it are read: an include name that is
// absolute or climbs with ".." is refused like a missing file.

#include <string>
#include <vector>

#include "dance/input/input_map_io.h"

namespace inputmaptool {

class HostInputFiles final : public iInputMapFiles {
public:
    // `topPath` is the map file given to the tool.
    explicit HostInputFiles(const std::string& topPath);
    bool load(const std::string& path, std::vector<unsigned char>& data) override;

private:
    std::string mFolder;  // the top file's folder with its "/", or empty
};

}  // namespace inputmaptool
