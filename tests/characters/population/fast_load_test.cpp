// The front end's character preloader: both archives read in the background,
// members served from memory by kind, nothing outside the front end.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "big_writer.h"
#include "characters/population/FEFastLoad.h"
#include "population_fixture.h"
#include "support/engine/engine_machine.h"
#include "support/temp_folder_test.h"

namespace {

using Population::FEFastLoad;

bool gFrontEnd = false;

std::vector<uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

class FastLoad : public support::TempFolderTest {
protected:
    FastLoad() : TempFolderTest("fastload") {}

    void WriteArchive(const std::string& path, const std::vector<bigtool::Member>& members) {
        population_test::WriteArchiveFile(mFolder / path, members);
    }

    void SetUp() override {
        TempFolderTest::SetUp();
        // The preloader keeps the roster name's case; the host disc matches
        // names without it.
        WriteArchive("data/char/kit_mdlngc.big",
                     {{"kit_body.mnf", Bytes("model part"), false},
                      {"shared.bin", Bytes("from the model archive"), false}});
        WriteArchive("data/char/kit_texngc.big",
                     {{"head_kit.gsh", Bytes("texture"), true},
                      {"shared.bin", Bytes("from the texture archive"), false}});
        FEFastLoad::SetFrontEndQuery([] { return gFrontEnd; });
    }
    void TearDown() override {
        FEFastLoad::SetFrontEndQuery(nullptr);
        TempFolderTest::TearDown();
    }

    void Run(const std::function<void()>& body) {
        ASSERT_EQ(support::RunWithEngineFiles(mFolder.string(),
                                              [&body] {
                                                  FEFastLoad::create();
                                                  body();
                                                  FEFastLoad::destroy();
                                              }),
                  0);
    }
};

// The member's text, or "(null)"; the copy is freed.
std::string Member(const char* name) {
    int size = -1;
    void* data = FEFastLoad::instance()->getData(name, size);
    if (data == nullptr) {
        EXPECT_EQ(size, 0);
        return "(null)";
    }
    std::string text(static_cast<const char*>(data), static_cast<size_t>(size));
    delete[] static_cast<uint8_t*>(data);
    return text;
}

void WaitPreloaded() {
    for (int step = 0; step < 100000 && !FEFastLoad::instance()->isPreloaded(); ++step) {
        cVKFileSystem::handleErrors(false);
    }
    ASSERT_TRUE(FEFastLoad::instance()->isPreloaded());
}

TEST_F(FastLoad, ServesTheCharactersMembersByKindInTheFrontEndOnly) {
    Run([] {
        FEFastLoad& fast = *FEFastLoad::instance();
        gFrontEnd = false;
        fast.preload(kCharacterKit);
        EXPECT_EQ(fast.character(), kCharacterNone) << "in game nothing is read";
        EXPECT_EQ(Member("big:kit_body.mnf"), "(null)");

        gFrontEnd = true;
        fast.preload(kCharacterKit);
        EXPECT_EQ(fast.character(), kCharacterKit);
        EXPECT_EQ(Member("big:kit_body.mnf"), "(null)") << "the reads have not finished";
        WaitPreloaded();
        fast.preload(kCharacterJuno);
        EXPECT_EQ(fast.character(), kCharacterKit) << "a second character needs a purge";

        EXPECT_EQ(Member("big:kit_body.mnf"), "model part");
        EXPECT_EQ(Member("big:head_kit.gsh"), "texture") << "unpacked on the way out";
        EXPECT_EQ(Member("big:shared.bin"), "from the texture archive");
        EXPECT_EQ(Member("big:kit_body"), "(null)") << "no .mnf: the texture archive";
        EXPECT_EQ(Member("big:missing.mnf"), "(null)");
        EXPECT_EQ(Member("big"), "(null)");

        gFrontEnd = false;
        EXPECT_EQ(Member("big:kit_body.mnf"), "(null)") << "left the front end";
        gFrontEnd = true;

        fast.purge();
        EXPECT_FALSE(fast.isPreloaded());
        EXPECT_EQ(fast.character(), kCharacterNone);
        EXPECT_EQ(Member("big:kit_body.mnf"), "(null)");
        gFrontEnd = false;
    });
}

TEST_F(FastLoad, APurgeCancelsReadsStillRunningAndAMissingArchiveNeverCompletes) {
    Run([] {
        FEFastLoad& fast = *FEFastLoad::instance();
        gFrontEnd = true;
        fast.preload(kCharacterKit);
        fast.purge();  // both reads in flight: cancelled, then freed
        EXPECT_FALSE(fast.isPreloaded());

        // Juno's archives are not on the disc: the preloader never reports
        // them and serves nothing, so the streaming reads from the disc.
        fast.preload(kCharacterJuno);
        for (int step = 0; step < 1000; ++step) {
            cVKFileSystem::handleErrors(false);
        }
        EXPECT_FALSE(fast.isPreloaded());
        EXPECT_EQ(Member("big:juno_body.mnf"), "(null)");
        fast.purge();
        gFrontEnd = false;
    });
}

}  // namespace
