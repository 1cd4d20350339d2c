#pragma once

// The front end's character preloader: the character screens show one roster
// character at a time, so its two archives (model parts and textures) are
// read whole in the background as soon as the screen asks for it, and the
// character-model streaming then takes that character's files from memory
// instead of from the disc.

#include <cstdint>
#include <memory>

#include "core/files/VKFileSystem.h"
#include "gamedata/characters/CharacterTypes.h"

namespace qz::core {
class Big;
}

namespace Population {

class FEFastLoad {
public:
    // The application's front-end flag; the preloader does nothing outside
    // the front end. Until the application installs its query, it is never
    // in the front end.
    using FrontEndQuery = bool (*)();
    static void SetFrontEndQuery(FrontEndQuery query);

    static void create();
    // Destroys the preloader; the archive images go with `purge`, which the
    // destructor runs.
    static void destroy();
    static FEFastLoad* instance() { return mInstance; }

    ~FEFastLoad();
    FEFastLoad(const FEFastLoad&) = delete;
    FEFastLoad& operator=(const FEFastLoad&) = delete;

    // Starts reading the character's two archives; nothing outside the front
    // end or while another character is preloaded (purge it first).
    void preload(eCharacter character);
    // Both archives are in memory.
    bool isPreloaded();
    // A copy of the named file ("big:" + member name) from the model archive
    // for ".mnf" names, else from the texture archive; the caller frees it
    // with delete[]. Null outside the front end, without a character, while
    // a read is still running, or when the archive has no such member.
    void* getData(const char* name, int& size);
    // Forgets the character: reads still running are cancelled, the images
    // and their views freed.
    void purge();
    eCharacter character() const { return mCharacter; }

private:
    struct tArchive {
        uint8_t* data = nullptr;
        uint32_t size = 0;
        std::unique_ptr<qz::core::Big> view;
        cVKAsyncFile read;
        bool reading = false;

        bool available();
        // Takes the finished read's image and makes the view over it.
        void open();
        void release();
    };

    FEFastLoad() = default;
    static bool inFrontEnd();

    static FEFastLoad* mInstance;
    static FrontEndQuery sFrontEndQuery;

    tArchive mModel;
    tArchive mTexture;
    eCharacter mCharacter = kCharacterNone;
};

}  // namespace Population
