/*
 * Builds the banks in memory and packs them into one archive. WriteAnimBanks asks
 * BuildAnimBankMembers for the members, which reads and parses each recipe, has BuildRecipeBank
 * choose between timing and motion, and serialises the result. Failures stop the run at once, and
 * each level puts the path it was handling before the reason. The archive is written last, so a
 * bad recipe leaves no new file on the disc.
 */
#include "anim_banks.h"

#include <algorithm>
#include <system_error>

#include "figure.h"
#include "host/host_file.h"
#include "motion_recipe.h"
#include "timing_recipe.h"

namespace fs = std::filesystem;

namespace adfgen {

bool BuildRecipeBank(const fs::path& folder, const TimingRecipe& recipe, Bank& bank,
                     std::string* error) {
    // Without a skeleton there is no pose to sample, so the recipe yields timing alone, and folded
    // figures would have nothing to attach to.
    if (recipe.skeleton.empty()) {
        if (!recipe.folded.empty()) {
            *error = "folded figures need a skeleton";
            return false;
        }
        return BuildTimingBank(recipe, bank, error);
    }
    // The figures are named relative to the content folder, the recipes' parent.
    const auto read = [&folder, error](const std::string& name, mdfgen::Figure& figure) {
        const fs::path figurePath = folder.parent_path() / name;
        std::string text;
        std::string reason;
        if (!host::ReadHostFile(figurePath.string(), text, &reason) ||
            !mdfgen::BuildFigure(text, figure, &reason)) {
            *error = figurePath.string() + ": " + reason;
            return false;
        }
        return true;
    };
    mdfgen::Figure figure;
    if (!read(recipe.skeleton, figure)) {
        return false;
    }
    // Keeps the recipe's order, since later code refers to a folded figure by its position in this
    // list.
    std::vector<mdfgen::Figure> folded(recipe.folded.size());
    for (size_t k = 0; k < folded.size(); ++k) {
        if (!read(recipe.folded[k], folded[k])) {
            return false;
        }
    }
    return BuildMotionBank(recipe, figure, folded, bank, error);
}

bool BuildAnimBankMembers(const fs::path& folder, std::vector<bigtool::Member>& members,
                          std::string* error) {
    std::error_code failure;
    std::vector<fs::path> recipes;
    // If the folder cannot be opened, the iterator starts at its end and the loop does nothing;
    // the check of `failure` afterwards tells that from an empty folder.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, failure)) {
        if (entry.is_regular_file() && entry.path().extension() == ".txt") {
            recipes.push_back(entry.path());
        }
    }
    if (failure) {
        *error = folder.string() + ": " + failure.message();
        return false;
    }
    // Directory order is the file system's: sort so two runs give one disc.
    std::sort(recipes.begin(), recipes.end());
    members.clear();
    for (const fs::path& path : recipes) {
        std::string text;
        std::string reason;
        TimingRecipe recipe;
        Bank bank;
        bigtool::Member member;
        // The steps run left to right and stop at the first failure, so `reason` belongs to the
        // step that failed.
        if (!host::ReadHostFile(path.string(), text, &reason) ||
            !ParseTimingRecipe(text, recipe, &reason) ||
            !BuildRecipeBank(folder, recipe, bank, &reason) ||
            !WriteBank(bank, member.data, &reason)) {
            *error = path.string() + ": " + reason;
            return false;
        }
        // The archive name comes from the recipe's text, not from its file name.
        member.name = recipe.member;
        members.push_back(std::move(member));
    }
    return true;
}

bool WriteAnimBanks(const fs::path& content, const fs::path& disc, int* files, std::string* error) {
    const fs::path folder = content / kAnimSourceFolder;
    std::error_code failure;
    if (!fs::is_directory(folder, failure)) {
        return true;
    }
    std::vector<bigtool::Member> members;
    if (!BuildAnimBankMembers(folder, members, error)) {
        return false;
    }
    bigtool::Archive archive;
    if (!bigtool::WriteArchive(members, bigtool::WriteOptions{}, archive, error)) {
        return false;
    }
    const fs::path target = disc / kAnimArchivePath;
    fs::create_directories(target.parent_path(), failure);
    if (!host::WriteHostFile(target.string(), archive.bytes)) {
        *error = "cannot write " + target.string();
        return false;
    }
    // Counted only after the archive has been written; the early returns leave the caller's count
    // alone.
    ++*files;
    return true;
}

}  // namespace adfgen
