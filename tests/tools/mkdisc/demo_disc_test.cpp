// The demo disc as mkdisc writes it from content/: the same tree on every
// run, and the written databases load through the game's own readers from
// the disc, as the game reads them: the parts database by the character
// assembly, the sound schema by the interface registry and the cutscene
// scripts, with their include, by the cutscene database; each dance style a
// song names has its gesture classifier. The disc's table of its own bytes
// lists every other file with its length and block hashes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../../gamedata/characters/engine_heap.h"
#include "choreo_tool_world.h"
#include "core/files/VKFileSystem.h"
#include "core/files/big/BigFile.h"
#include "core/registry/Orvik.h"
#include "core/registry/OrvikTestAccess.h"
#include "core/system/system_thread.h"
#include "dance/gesture/Classifier.h"
#include "dance/moves/GroovyMove.h"
#include "dvd/disc_table.h"
#include "gamedata/characters/CACFileSource.h"
#include "gamedata/characters/CharAssembly.h"
#include "gamedata/characters/CharRecipe.h"
#include "gamedata/igcdb/IGCDB.h"
#include "host/disc.h"
#include "host_allocator.h"
#include "host_file.h"
#include "itemdb_check.h"
#include "mkdisc.h"
#include "registry_source.h"
#include "support/command_capture.h"
#include "support/temp_folder_test.h"

namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<uint8_t>;

// Every file below `root`, by its path relative to it.
std::map<std::string, Bytes> Tree(const fs::path& root) {
    std::map<std::string, Bytes> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            Bytes bytes;
            EXPECT_TRUE(bigtool::ReadHostFile(entry.path().string(), bytes)) << entry.path();
            files[fs::relative(entry.path(), root).generic_string()] = std::move(bytes);
        }
    }
    return files;
}

class DemoDisc : public support::TempFolderTest {
protected:
    DemoDisc() : TempFolderTest("demo-disc") {}

    // mkdisc run over content/ into a disc of this test's own.
    fs::path Make(const std::string& name) {
        const fs::path disc = mFolder / name;
        const support::CommandResult made =
            support::CaptureCommand([&](std::FILE* out, std::FILE* err) {
                return mkdisc::RunMkdisc(ENCORE_CONTENT_DIR, disc, out, err);
            });
        EXPECT_EQ(made.code, 0) << made.err;
        return disc;
    }

    // The build tree's disc, which the mkdisc program wrote from content/
    // when it or content/ changed: the tests below only read it.
    static fs::path Shared() { return ENCORE_DEMO_DISC; }

    // A copy of the build tree's disc, for a test that changes it.
    fs::path CopyOfShared(const std::string& name) {
        const fs::path disc = mFolder / name;
        fs::copy(Shared(), disc, fs::copy_options::recursive);
        return disc;
    }
};

// The build tree's disc and one written here: two runs of mkdisc, each in
// a process of its own.
TEST_F(DemoDisc, TwoRunsWriteTheSameTree) {
    const auto first = Tree(Shared());
    const auto second = Tree(Make("second"));
    ASSERT_FALSE(first.empty());
    for (const char* written :
         {"data/char/cacdb.dat", "data/audio/SFX/schema/qox_sfx.csi", "data/igcdb/INTRO/INTRO.xml",
          "data/igcdb/END/END.xml", "data/svm/pop.big", "data/svm/hiphop.big",
          "data/audio/Music/Fe_music/spotlight/track.mus",
          "data/audio/Music/Fe_music/afterglow/track.mpf",
          "data/audio/Music/Fe_music/afterglow/track.pfe"}) {
        EXPECT_EQ(first.count(written), 1u) << written;
    }
    for (const auto& [path, bytes] : first) {
        EXPECT_FALSE(path.ends_with("-source")) << path << ": sources stay off the disc";
        EXPECT_FALSE(path.starts_with("svm/")) << path << ": gesture recipes stay off the disc";
        EXPECT_FALSE(path.starts_with("music/")) << path << ": music sources stay off the disc";
        const auto other = second.find(path);
        ASSERT_NE(other, second.end()) << path;
        EXPECT_EQ(bytes, other->second) << path;
    }
    EXPECT_EQ(first.size(), second.size());
}

// What start-up does before the first module: memory, the thread library
// and the engine file layer, with `disc` as the disc.
void RunOnDisc(const fs::path& disc, const std::function<void()>& body) {
    host::disc::SetRoot(disc.string());
    gamedatatest::RunWithEngineHeap([&] {
        THREAD_init();
        cVKFileSystem::InitFileSystem();
        body();
        cVKFileSystem::CloseFileSystem();
    });
    host::disc::ResetHostSettings();
}

uint8_t* LoadFromDisc(const char* path, uint32_t* size) {
    return static_cast<uint8_t*>(cVKFileSystem::Load(path, size, 0, true));
}

TEST_F(DemoDisc, TheTableListsEveryOtherFileWithItsBlocks) {
    auto files = Tree(Shared());
    const auto table = files.find(host::disc::kDiscTableName);
    ASSERT_NE(table, files.end());
    host::disc::DiscTable parsed;
    std::string error;
    ASSERT_TRUE(parsed.Parse(table->second, &error)) << error;
    files.erase(table);
    EXPECT_EQ(parsed.FileCount(), files.size());
    for (const auto& [path, bytes] : files) {
        std::string key = path;
        std::transform(key.begin(), key.end(), key.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        const int32_t index = parsed.Find(key);
        ASSERT_GE(index, 0) << path;
        const host::disc::DiscTableFile& file = parsed.File(static_cast<size_t>(index));
        EXPECT_EQ(file.path, path);
        ASSERT_EQ(file.length, bytes.size()) << path;
        for (uint32_t block = 0; block < file.blocks; ++block) {
            const size_t from = size_t{block} * host::disc::kDiscBlockSize;
            const size_t size = std::min<size_t>(host::disc::kDiscBlockSize, bytes.size() - from);
            ASSERT_EQ(parsed.BlockHash(file, block),
                      host::disc::DiscBlockHash(bytes.data() + from, size))
                << path << " block " << block;
        }
    }
}

TEST_F(DemoDisc, KitIsAssembledFromThePartsDatabase) {
    RunOnDisc(Shared(), [] {
        CACSetFileLoader(&LoadFromDisc);
        cBECAC assembly;
        ASSERT_EQ(assembly.Load("data/char/cacdb.dat"), eCACLoadResult::kOk);
        EXPECT_EQ(assembly.GetZoneCount(), 4);

        tBECustomCharacterData kit{};
        kit.character = kCharacterKit;
        for (int part = 0; part < kRecipeBodyParts; ++part) {
            // Mesh 1, texture 0: what her preset outfits give a profile.
            kit.meshes[part] = static_cast<eCharacterMesh>(1);
            kit.textures[part] = 0;
        }
        cCharRecipe* recipe = assembly.CreateCustomRecipe(&kit, 255);
        ASSERT_NE(recipe, nullptr);
        // Every body part was found by name and carries its texture and its
        // member of Kit's model archive.
        std::vector<std::string> textures;
        for (int i = 0; i < recipe->GetTextureCount(); ++i) {
            textures.emplace_back(recipe->GetTextures()[i].path);
        }
        EXPECT_EQ(textures,
                  (std::vector<std::string>{"big:head_kit_m1t0.gsh", "big:body_kit_m1t0.gsh",
                                            "big:legs_kit_m1t0.gsh", "big:shoe_kit_m1t0.gsh"}));
        std::vector<std::string> parts;
        for (int i = 0; i < recipe->GetPartCount(); ++i) {
            parts.emplace_back(recipe->GetParts()[i].fileName);
        }
        EXPECT_EQ(parts, (std::vector<std::string>{"big:kit_head.mnf", "big:kit_body.mnf",
                                                   "big:kit_legs.mnf", "big:kit_feet.mnf"}));
        // Kit's archives hold every file the recipe names, and a luminance
        // companion beside each texture.
        cBigFile models("data/char/kit_mdlngc.big", 0);
        cBigFile pictures("data/char/kit_texngc.big", 0);
        for (const std::string& file : parts) {
            EXPECT_TRUE(VKFILE_exists(file.c_str())) << file;
        }
        for (const std::string& file : textures) {
            const std::string companion = file.substr(0, 8) + "g" + file.substr(8);
            EXPECT_TRUE(VKFILE_exists(file.c_str())) << file;
            EXPECT_TRUE(VKFILE_exists(companion.c_str())) << companion;
        }
        EXPECT_FLOAT_EQ(recipe->GetMaterialValues()[0], 1.0f) << "the body's definition";
        delete recipe;
        CACSetFileLoader(nullptr);
    });
}

TEST_F(DemoDisc, TheSoundSchemaPublishesEveryEntryOfItsSource) {
    Bytes source;
    const fs::path sourcePath =
        fs::path(ENCORE_CONTENT_DIR) / "data/audio/SFX/schema/qox_sfx.csi.registry-source";
    ASSERT_TRUE(bigtool::ReadHostFile(sourcePath.string(), source));
    mkdisc::RegistrySchema schema;
    std::string error;
    ASSERT_TRUE(mkdisc::ParseRegistrySource(std::string(source.begin(), source.end()),
                                            "qox_sfx.csi.registry-source", schema, &error))
        << error;
    EXPECT_EQ(schema.functions.size(), 2u);
    EXPECT_EQ(schema.classes.size(), 35u);
    EXPECT_EQ(schema.variables.size(), 135u);

    hostsupport::HostAllocator allocator;
    RunOnDisc(Shared(), [&] {
        Orvik::System::ResetForTests();
        ASSERT_EQ(Orvik::System::SetAllocator(&allocator), Orvik::kResultOk);
        ASSERT_EQ(Orvik::System::Init(), Orvik::kResultOk);
        uint32_t size = 0;
        void* block = cVKFileSystem::Load("data/audio/SFX/schema/qox_sfx.csi", &size, 1, true);
        ASSERT_NE(block, nullptr);
        ASSERT_EQ(Orvik::System::Subscribe(block, size), Orvik::kResultOk);

        // Every entry binds by its name, the schema's system id and its code.
        for (const auto& entry : schema.functions) {
            Orvik::FunctionHandle handle;
            EXPECT_EQ(handle.Set({entry.name.c_str(), schema.systemId, entry.entryId}),
                      Orvik::kResultOk)
                << entry.name;
        }
        for (const auto& entry : schema.classes) {
            Orvik::ClassHandle handle;
            EXPECT_EQ(handle.Set({entry.name.c_str(), schema.systemId, entry.entryId}),
                      Orvik::kResultOk)
                << entry.name;
        }
        for (const auto& entry : schema.variables) {
            Orvik::GlobalVariableHandle handle;
            EXPECT_EQ(handle.Set({entry.name.c_str(), schema.systemId, entry.entryId}),
                      Orvik::kResultOk)
                << entry.name;
        }
        // The names the cutscenes and the crowd use, and a code that is not
        // theirs.
        Orvik::ClassHandle crowd;
        EXPECT_EQ(crowd.Set({"crowd_persistent", 0x1D11, 8}), Orvik::kResultOk);
        EXPECT_EQ(crowd.Set({"crowd_single", 0x1D11, 7}), Orvik::kResultOk);
        Orvik::FunctionHandle stop;
        EXPECT_EQ(stop.Set({"stop_crowd", 0x1D11, 2}), Orvik::kResultOk);
        EXPECT_EQ(stop.Set({"stop_crowd", 0x1D11, 3}), Orvik::kResultNotFound);
        Orvik::System::ResetForTests();
        delete[] static_cast<uint8_t*>(block);
    });
}

TEST_F(DemoDisc, CutsceneScriptsAndTheirIncludeAreRead) {
    RunOnDisc(Shared(), [] {
        {
            IGCDB intro(kCutSceneIntro);
            EXPECT_EQ(intro.mCameraCount, 2);
            EXPECT_EQ(intro.mActorCount, 1);
            // One audio event and one camera cut of the intro's own, one of
            // each from the crowd file the include picked: the cheer comes
            // with its cut at 3 seconds.
            ASSERT_EQ(intro.mAudioEventCount, 2);
            EXPECT_FLOAT_EQ(intro.mAudioEvents[1]->mTriggerTime, 3.0f);
            EXPECT_STREQ(intro.mAudioEvents[1]->mClassName.c_str(), "crowd_single");
            ASSERT_EQ(intro.mCameraCutEventCount, 2);
            EXPECT_FLOAT_EQ(intro.mCameraCutEvents[1]->mTriggerTime, 3.0f);
            EXPECT_EQ(intro.mDialogueEventCount, 2);
            ASSERT_NE(intro.mEndEvent, nullptr);
            EXPECT_FLOAT_EQ(intro.mEndEvent->mTriggerTime, 8.0f);
        }
        {
            IGCDB end(kCutSceneEnd);
            EXPECT_EQ(end.mCameraCount, 1);
            EXPECT_EQ(end.mActorCount, 1);
            EXPECT_EQ(end.mAudioEventCount, 1);
            ASSERT_NE(end.mEndEvent, nullptr);
            EXPECT_FLOAT_EQ(end.mEndEvent->mTriggerTime, 5.0f);
        }
    });
}

// Every roster character assembles from the parts database into files its
// own archives hold: a profile's outfit (mesh 1, texture 0) and the roster's
// own (texture 1).
TEST_F(DemoDisc, EveryRosterCharacterIsAssembledFromItsOwnArchives) {
    RunOnDisc(Shared(), [] {
        CACSetFileLoader(&LoadFromDisc);
        cBECAC assembly;
        ASSERT_EQ(assembly.Load("data/char/cacdb.dat"), eCACLoadResult::kOk);
        for (int c = 0; c < kCharacterCount; ++c) {
            const auto character = static_cast<eCharacter>(c);
            std::string name = CACCharacterName(c);
            for (char& letter : name) {
                letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
            }
            SCOPED_TRACE(name);
            cBigFile models(("data/char/" + name + "_mdlngc.big").c_str(), 0);
            cBigFile pictures(("data/char/" + name + "_texngc.big").c_str(), 0);
            ASSERT_TRUE(models.isOpen());
            ASSERT_TRUE(pictures.isOpen());
            tBECustomCharacterData record{};
            record.character = character;
            for (int part = 0; part < kRecipeBodyParts; ++part) {
                record.meshes[part] = static_cast<eCharacterMesh>(1);
                record.textures[part] = 0;
            }
            cCharRecipe* custom = assembly.CreateCustomRecipe(&record, 255);
            cCharRecipe* roster = assembly.CreateNPCRecipe(character, 255, false);
            ASSERT_NE(custom, nullptr);
            ASSERT_NE(roster, nullptr);
            EXPECT_EQ(custom->GetTextureCount(), 4);
            EXPECT_GE(roster->GetTextureCount(), 2);
            for (const cCharRecipe* recipe : {custom, roster}) {
                ASSERT_GE(recipe->GetPartCount(), 2);
                for (int i = 0; i < recipe->GetPartCount(); ++i) {
                    const char* file = recipe->GetParts()[i].fileName;
                    EXPECT_NE(std::string(file).find(name), std::string::npos) << file;
                    EXPECT_TRUE(VKFILE_exists(file)) << file;
                }
                for (int i = 0; i < recipe->GetTextureCount(); ++i) {
                    const std::string file = recipe->GetTextures()[i].path;
                    const std::string companion = file.substr(0, 8) + "g" + file.substr(8);
                    EXPECT_TRUE(VKFILE_exists(file.c_str())) << file;
                    EXPECT_TRUE(VKFILE_exists(companion.c_str())) << companion;
                }
            }
            delete custom;
            delete roster;
        }
        CACSetFileLoader(nullptr);
    });
}

// The front end's script archive holds the cut-scene scripts: with the
// disc's loose copies gone they are still read while it is open, and not
// once it is closed.
TEST_F(DemoDisc, TheCutsceneScriptsAreReadFromTheScriptArchive) {
    const fs::path disc = CopyOfShared("disc");
    fs::remove_all(disc / "data/igcdb");
    RunOnDisc(disc, [] {
        {
            cBigFile scripts("data/scripts/scdat.big", 0);
            ASSERT_TRUE(scripts.isOpen());
            IGCDB intro(kCutSceneIntro);
            EXPECT_EQ(intro.mCameraCount, 2);
            EXPECT_EQ(intro.mAudioEventCount, 2) << "with its include";
            IGCDB end(kCutSceneEnd);
            EXPECT_EQ(end.mCameraCount, 1);
        }
        EXPECT_FALSE(VKFILE_exists("data/igcdb/END/END.xml"));
    });
}

// The classifier bank the game loads for each dance style: what the
// character mediator asks the remotes for ("data\\svm\\" + name + ".big").
constexpr const char* kGestureBanks[] = {"pop", "hiphop", "teck"};

// Every dance style a song of the disc names has its gesture classifier on
// the disc, loaded the way the remotes load it, and each groovy of that
// style is one of its labels: without it a round of that style leaves the
// remotes reading idle whatever the dancer does.
TEST_F(DemoDisc, EveryStyleASongNamesHasItsGestureClassifier) {
    const fs::path& disc = Shared();
    std::string error;
    const std::unique_ptr<ItemDB> items = choreotool::LoadItems(disc / "data/itemdb", &error);
    ASSERT_NE(items, nullptr) << error;
    std::vector<int> styles;
    for (int i = 0; i < items->GetNumSongs(); ++i) {
        const int style = static_cast<int>(items->GetSongAtIndex(i)->mDanceStyle);
        if (std::find(styles.begin(), styles.end(), style) == styles.end()) {
            styles.push_back(style);
        }
    }
    // The demo songs are pop and hip-hop.
    ASSERT_EQ(styles.size(), 2u);
    choreotool::ScopedToolWorld world(120.0f, items.get());
    RunOnDisc(disc, [&] {
        for (const int style : styles) {
            ASSERT_GE(style, 0);
            ASSERT_LT(style, static_cast<int>(std::size(kGestureBanks)));
            const std::string path = std::string("data\\svm\\") + kGestureBanks[style] + ".big";
            SCOPED_TRACE(path);
            const auto danceStyle = static_cast<DanceStyle>(style);
            Classifier classifier(path.c_str(), danceStyle);
            ASSERT_TRUE(classifier.LoadClassifierFileAsync(path.c_str()));
            classifier.ProcessAsyncLoad();
            ASSERT_TRUE(classifier.IsLoaded());
            // Each groovy label of the classifier is a groovy of its style.
            std::vector<int> recognised;
            for (int index = 0; index < classifier.GetNumLabels(); ++index) {
                const int label = classifier.GetLabelForIndex(index);
                if (label >= classifier.GetSettings().splitMoveLimit) {
                    continue;  // a one-shot gesture
                }
                const GroovyMove move = GroovyMove::GetMoveForSvmMove(label, danceStyle);
                EXPECT_TRUE(move.IsValid()) << "label " << label << " is no groovy of the style";
                if (move.IsValid()) {
                    recognised.push_back(move.GetId());
                }
            }
            // ... and every groovy of the style is recognised.
            for (int id = 0; id < items->GetNumGroovies(); ++id) {
                const ItemDB::Groovy& groovy = *items->GetGroovy(id);
                if (groovy.mDanceStyle == danceStyle && groovy.mLevel > 0) {
                    EXPECT_NE(std::find(recognised.begin(), recognised.end(), id), recognised.end())
                        << "groovy " << id << " has no label";
                }
            }
        }
    });
}

}  // namespace
