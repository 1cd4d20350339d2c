// The content and diagnostics tool: one subcommand per job.

#include <cstdio>
#include <cstring>

namespace {

struct Subcommand {
    const char* name;
    const char* summary;
    int (*run)(int argc, char** argv);
};

// Subcommands join this table as the content formats arrive.
constexpr Subcommand kSubcommands[] = {
    {"help", "list the subcommands", nullptr},
};

void PrintHelp() {
    std::printf("usage: encore-tool SUBCOMMAND [arguments]\n\nsubcommands:\n");
    for (const Subcommand& subcommand : kSubcommands) {
        std::printf("  %-12s %s\n", subcommand.name, subcommand.summary);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "help") == 0) {
        PrintHelp();
        return 0;
    }
    for (const Subcommand& subcommand : kSubcommands) {
        if (subcommand.run != nullptr && std::strcmp(argv[1], subcommand.name) == 0) {
            return subcommand.run(argc - 1, argv + 1);
        }
    }
    std::fprintf(stderr, "encore-tool: unknown subcommand %s\n", argv[1]);
    PrintHelp();
    return 2;
}
