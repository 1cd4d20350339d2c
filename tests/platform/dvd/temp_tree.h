#pragma once

// A throw-away host directory tree for the tests of the devices that stand on
// host directories (the disc, the flash storage). Removed with its contents
// when the object goes.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

class TempTree {
public:
    TempTree() {
        std::string pattern = (std::filesystem::temp_directory_path() / "encore-test-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (char* made = ::mkdtemp(buffer.data())) {
            root_ = made;
        }
    }
    ~TempTree() {
        std::error_code error;
        std::filesystem::remove_all(root_, error);
    }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    const std::filesystem::path& Root() const { return root_; }
    std::filesystem::path Path(std::string_view relative) const { return root_ / relative; }

    // Writes a file (creating its folders) with the given bytes.
    void Write(std::string_view relative, std::string_view bytes) const {
        const std::filesystem::path path = Path(relative);
        std::filesystem::create_directories(path.parent_path());
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    void MakeDirectory(std::string_view relative) const {
        std::filesystem::create_directories(Path(relative));
    }

    std::string Read(std::string_view relative) const {
        std::ifstream file(Path(relative), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    bool Exists(std::string_view relative) const {
        std::error_code error;
        return std::filesystem::exists(std::filesystem::symlink_status(Path(relative), error));
    }

private:
    std::filesystem::path root_;
};

// Bytes 0, 1, 2, ... (mod 251) so that every offset of a file is recognisable.
inline std::string PatternBytes(size_t count, uint8_t seed = 0) {
    std::string bytes(count, '\0');
    for (size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<char>((i + seed) % 251);
    }
    return bytes;
}

}  // namespace testing_support
