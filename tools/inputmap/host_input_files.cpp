#include "host_input_files.h"

#include <fstream>
#include <iterator>

namespace inputmaptool {

HostInputFiles::HostInputFiles(const std::string& topPath) {
    const size_t slash = topPath.rfind('/');
    mFolder = slash == std::string::npos ? std::string() : topPath.substr(0, slash + 1);
}

bool HostInputFiles::load(const std::string& path, std::vector<unsigned char>& data) {
    if (path.compare(0, mFolder.size(), mFolder) != 0) {
        return false;
    }
    const std::string inside = path.substr(mFolder.size());
    if (inside.empty() || inside[0] == '/') {
        return false;
    }
    size_t start = 0;
    while (start <= inside.size()) {
        size_t end = inside.find('/', start);
        if (end == std::string::npos) {
            end = inside.size();
        }
        if (inside.compare(start, end - start, "..") == 0 && end - start == 2) {
            return false;
        }
        start = end + 1;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace inputmaptool
