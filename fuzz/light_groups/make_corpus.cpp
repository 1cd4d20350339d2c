// Writes the light-group corpus from the disc's world sources: for each
// content/data/worlds/NAME.world.txt, the world as mkdisc builds it, and its
// light-group control records (all in the streamed hull, hull 2) in the target's input form
// ("NAME"), then the same records with their light counts moved to the halo
// field ("NAME_halos"), so the ids resolve to halos.
//   light_groups_corpus content/data/worlds fuzz/corpus/light_groups

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "world/world_format.h"
#include "world_source.h"
#include "world_writer.h"

namespace {

bool Write(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// The input's head: the series count left to each record, speed 1.
std::vector<uint8_t> Input(const std::vector<std::vector<uint8_t>>& records) {
    std::vector<uint8_t> input = {0, 16};
    for (const std::vector<uint8_t>& record : records) {
        input.push_back(static_cast<uint8_t>(record.size() >> 8));
        input.push_back(static_cast<uint8_t>(record.size()));
        input.insert(input.end(), record.begin(), record.end());
    }
    return input;
}

bool Controls(const std::filesystem::path& source, std::vector<std::vector<uint8_t>>& out) {
    std::ifstream in(source, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    worldgen::WorldSource world;
    worldgen::WorldFiles files;
    worldgen::BuildOptions options;
    options.stored = true;
    std::string error;
    tStreamHullDatabase database;
    if (!in || !worldgen::ParseWorldSource(text, world, &error) ||
        !worldgen::BuildWorldFiles(world, options, files, &error) ||
        !ReadHullDatabase(files.gdb.data(), files.gdb.size(), database, &error)) {
        std::fprintf(stderr, "light_groups_corpus: %s: %s\n", source.string().c_str(),
                     error.c_str());
        return false;
    }
    for (const tStreamHullRecord& hull : database.hulls) {
        const bool walked = WalkHullRun(
            files.gsb.data(), files.gsb.size(), hull.runOffset, hull.recordCount, true,
            [&](const tStreamRecord& record) {
                if (record.header.type == kStreamGroupControl) {
                    out.emplace_back(record.data, record.data + record.header.size);
                }
            },
            &error);
        if (!walked) {
            std::fprintf(stderr, "light_groups_corpus: %s: %s\n", source.string().c_str(),
                         error.c_str());
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: light_groups_corpus WORLDS-FOLDER CORPUS-FOLDER\n");
        return 2;
    }
    std::vector<std::filesystem::path> sources;
    for (const auto& entry : std::filesystem::directory_iterator(argv[1])) {
        const std::string name = entry.path().filename().string();
        if (name.size() > 10 && name.ends_with(".world.txt")) {
            sources.push_back(entry.path());
        }
    }
    std::sort(sources.begin(), sources.end());
    int written = 0;
    for (const std::filesystem::path& source : sources) {
        std::vector<std::vector<uint8_t>> records;
        if (!Controls(source, records)) {
            return 1;
        }
        if (records.empty()) {
            continue;
        }
        const std::string name = worldgen::WorldNameOf(source.filename().string());
        std::vector<std::vector<uint8_t>> halos = records;
        for (std::vector<uint8_t>& record : halos) {
            if (record.size() >= 6) {
                std::swap(record[2], record[4]);
                std::swap(record[3], record[5]);
            }
        }
        if (!Write(std::filesystem::path(argv[2]) / name, Input(records)) ||
            !Write(std::filesystem::path(argv[2]) / (name + "_halos"), Input(halos))) {
            std::fprintf(stderr, "light_groups_corpus: cannot write into %s\n", argv[2]);
            return 1;
        }
        written += 2;
    }
    std::printf("light_groups_corpus: %d inputs from %zu world sources\n", written, sources.size());
    return 0;
}
