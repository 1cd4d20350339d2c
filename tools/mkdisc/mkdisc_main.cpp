// mkdisc CONTENT_DIR DISC_DIR: builds the demo disc. Files without a writer of
// their own are copied as they are; each content format adds its writer here
// as the game learns to load it.

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: mkdisc CONTENT_DIR DISC_DIR\n");
        return 2;
    }
    const fs::path content = argv[1];
    const fs::path disc = argv[2];
    std::error_code error;
    if (!fs::is_directory(content, error)) {
        std::fprintf(stderr, "mkdisc: %s is not a folder\n", content.c_str());
        return 1;
    }
    fs::remove_all(disc, error);
    fs::create_directories(disc, error);
    if (error) {
        std::fprintf(stderr, "mkdisc: cannot create %s: %s\n", disc.c_str(), error.message().c_str());
        return 1;
    }
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(content)) {
        const fs::path relative = fs::relative(entry.path(), content);
        if (relative.filename() == "README.md") {
            continue;
        }
        const fs::path target = disc / relative;
        if (entry.is_directory()) {
            fs::create_directories(target, error);
        } else if (entry.is_regular_file()) {
            fs::create_directories(target.parent_path(), error);
            fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing, error);
            ++files;
        }
        if (error) {
            std::fprintf(stderr, "mkdisc: %s: %s\n", target.c_str(), error.message().c_str());
            return 1;
        }
    }
    std::printf("mkdisc: %d files into %s\n", files, disc.c_str());
    return 0;
}
