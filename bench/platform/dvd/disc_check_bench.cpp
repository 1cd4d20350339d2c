// The drive's check of the blocks it reads against the disc's table, in host
// time. Every file of a disc is read once through the drive on a fresh
// machine (each block is then hashed once, as in a run), checked, and again
// on a root of the same files without the table, the peer.
// BM_CheckedReadsAgainstPlain: a synthetic disc of 32 MiB.
// BM_WholeDemoDisc: the demo disc: the check's total there is the most any
// run of it can pay (a run reads some of its blocks, each checked once).
// Counters: ratio_vs_plain (checked run's host time over the plain one's),
// check_ms (the drive's own sum of its checking, CheckHostNanoseconds),
// check_ms_per_mib, disc_mib.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "disc_table_writer.h"
#include "dvd/disc_table.h"
#include "host/disc.h"
#include "host/machine.h"
#include "rvl/dvd.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kReadBytes = 1 << 20;

// A disc root and a root of hard links to the same files without its table.
struct BenchDisc {
    fs::path checked;
    fs::path plain;
    std::vector<std::string> files;  // relative paths
    uint64_t bytes = 0;
    bool ok = false;
};

void LinkPlainCopy(BenchDisc& disc) {
    std::error_code error;
    fs::remove_all(disc.plain, error);
    for (const std::string& file : disc.files) {
        fs::create_directories((disc.plain / file).parent_path(), error);
        fs::create_hard_link(disc.checked / file, disc.plain / file, error);
        if (error) {
            // Another file system: a copy reads the same.
            fs::copy_file(disc.checked / file, disc.plain / file, error);
        }
    }
    disc.ok = !error;
}

void ListFiles(BenchDisc& disc) {
    for (const auto& entry : fs::recursive_directory_iterator(disc.checked)) {
        const fs::path relative = fs::relative(entry.path(), disc.checked);
        if (entry.is_regular_file() && relative != host::disc::kDiscTableName) {
            disc.files.push_back(relative.generic_string());
            disc.bytes += entry.file_size();
        }
    }
}

const BenchDisc& SyntheticDisc() {
    static BenchDisc disc = [] {
        BenchDisc made;
        const fs::path root =
            fs::temp_directory_path() / ("encore-disc-check-bench-" + std::to_string(::getpid()));
        made.checked = root / "checked";
        made.plain = root / "plain";
        fs::create_directories(made.checked / "data");
        uint32_t value = 12345;
        for (int f = 0; f < 8; ++f) {
            std::vector<char> bytes((4u << 20) + 1000u * static_cast<unsigned>(f));
            for (char& byte : bytes) {
                value = value * 1664525u + 1013904223u;
                byte = static_cast<char>(value >> 24);
            }
            std::ofstream(made.checked / "data" / ("file" + std::to_string(f)), std::ios::binary)
                .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        std::string error;
        if (!disctable::WriteDiscTable(made.checked, &error)) {
            return made;
        }
        ListFiles(made);
        LinkPlainCopy(made);
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(SyntheticDisc().checked.parent_path(), ignored);
        });
        return made;
    }();
    return disc;
}

const BenchDisc& DemoDisc() {
    static BenchDisc disc = [] {
        BenchDisc made;
        made.checked = ENCORE_DEMO_DISC;
        made.plain = fs::temp_directory_path() /
                     ("encore-disc-check-bench-demo-" + std::to_string(::getpid()));
        std::error_code error;
        if (!fs::exists(made.checked / host::disc::kDiscTableName, error)) {
            return made;
        }
        ListFiles(made);
        LinkPlainCopy(made);
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(DemoDisc().plain, ignored);
        });
        return made;
    }();
    return disc;
}

struct RunCost {
    double seconds = 0;
    int64_t checkNanoseconds = 0;
    bool readAll = true;
};

bool gReadDone = false;
int32_t gReadResult = 0;

void OnRead(int32_t result, DVDFileInfo*) {
    gReadResult = result;
    gReadDone = true;
}

// A machine that reads every file of the disc at `root` once, whole.
RunCost ReadEveryFile(const fs::path& root, const std::vector<std::string>& files) {
    host::disc::ResetHostSettings();
    host::disc::SetRoot(root.string());
    RunCost cost;
    if (!host::disc::LoadTable()) {
        cost.readAll = false;
        return cost;
    }
    static std::vector<uint8_t> storage(kReadBytes + 32);
    uint8_t* buffer = storage.data() + (32 - reinterpret_cast<uintptr_t>(storage.data()) % 32) % 32;
    host::MachineConfig config;
    config.watchdogSeconds = 0;
    config.trace = false;
    const auto started = std::chrono::steady_clock::now();
    host::Run(config, [&] {
        DVDInit();
        for (const std::string& file : files) {
            DVDFileInfo info{};
            const int32_t entry = DVDConvertPathToEntrynum(file.c_str());
            if (entry < 0 || DVDFastOpen(entry, &info) != TRUE) {
                cost.readAll = false;
                continue;
            }
            for (uint32_t offset = 0; offset < info.length; offset += kReadBytes) {
                const uint32_t left = (info.length - offset + 31) / 32 * 32;
                const auto length = static_cast<int32_t>(std::min<uint32_t>(left, kReadBytes));
                gReadDone = false;
                DVDReadAsyncPrio(&info, buffer, length, static_cast<int32_t>(offset), OnRead, 2);
                while (!gReadDone) {
                    OSSleepTicks(OSMillisecondsToTicks(1));
                }
                cost.readAll = cost.readAll && gReadResult == length;
            }
            DVDClose(&info);
        }
        cost.checkNanoseconds = host::disc::CheckHostNanoseconds();
        return 0;
    });
    cost.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    host::disc::ResetHostSettings();
    return cost;
}

void ReadCheckedAndPlain(benchmark::State& state, const BenchDisc& disc) {
    if (!disc.ok || disc.files.empty()) {
        state.SkipWithError("no disc with a table to read");
        return;
    }
    // Both roots' files in the host's cache before the first timing.
    ReadEveryFile(disc.plain, disc.files);
    double checkedSeconds = 0;
    double plainSeconds = 0;
    int64_t checkNanoseconds = 0;
    for (auto _ : state) {
        const RunCost checked = ReadEveryFile(disc.checked, disc.files);
        const RunCost plain = ReadEveryFile(disc.plain, disc.files);
        if (!checked.readAll || !plain.readAll) {
            state.SkipWithError("a read failed");
            return;
        }
        checkedSeconds += checked.seconds;
        plainSeconds += plain.seconds;
        checkNanoseconds += checked.checkNanoseconds;
        state.SetIterationTime(checked.seconds);
    }
    const double iterations = static_cast<double>(state.iterations());
    const double mib = static_cast<double>(disc.bytes) / (1 << 20);
    state.counters["ratio_vs_plain"] = plainSeconds > 0 ? checkedSeconds / plainSeconds : 0;
    state.counters["check_ms"] = static_cast<double>(checkNanoseconds) / 1e6 / iterations;
    state.counters["check_ms_per_mib"] = state.counters["check_ms"] / mib;
    state.counters["disc_mib"] = mib;
}

void BM_CheckedReadsAgainstPlain(benchmark::State& state) {
    ReadCheckedAndPlain(state, SyntheticDisc());
}

void BM_WholeDemoDisc(benchmark::State& state) {
    ReadCheckedAndPlain(state, DemoDisc());
}

BENCHMARK(BM_CheckedReadsAgainstPlain)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeDemoDisc)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
