/*
 * Loads a whole file through the engine's file layer, copies it into the caller's vector and frees
 * the loaded buffer, leaving the vector untouched on failure.
 */
#include "dance/input/disc_input_map_files.h"

#include "core/files/VKFileSystem.h"

bool cDiscInputMapFiles::load(const std::string& path, std::vector<unsigned char>& data) {
    uint32_t size = 0;
    auto* bytes = static_cast<unsigned char*>(
        cVKFileSystem::Load(path.c_str(), &size, cVKFileSystem::kFlagTemporary, false));
    if (bytes == nullptr) {
        return false;
    }
    data.assign(bytes, bytes + size);
    delete[] bytes;
    return true;
}
