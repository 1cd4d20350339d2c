/*
 * Keeps the list of movie files and moves each one from requested to linked. Update asks the host
 * for requested files, the host answers through CompleteLoad, and a later pass of Update links a
 * parsed file once its imports are linked and reports it through onLinked. A file that cannot be
 * used goes through Refuse, which takes it off the list and reports it through onFailed. The list
 * counts no references, so a record's loader pointer serves as the sign that it is still listed.
 */
#include "ui/vex/VexLoader.h"

#include <cstdio>
#include <new>

#include "ui/vex/VexCharacterAnimation.h"
#include "ui/vex/VexMemory.h"
#include "ui/vex/VexUserFunctions.h"

VexLoader::~VexLoader() {
    // Cancelling gives back the reference each preload holds; a record that
    // is still held elsewhere afterwards is unlinked so it never reaches
    // back into a loader that is gone.
    while (mHead != nullptr) {
        VexFile* file = mHead->file;
        CancelPreloadedAnimation(file->name.c_str());
        // If cancelling left the same record in front, it is unlinked by force. Each turn thus
        // shortens the list and the loop ends.
        if (mHead != nullptr && mHead->file == file) {
            Invalidate(file);
        }
    }
}

VexSharedPtr<VexFile> VexLoader::findFile(const char* name) const {
    for (Node* node = mHead; node != nullptr; node = node->next) {
        // VexFileNameCompare is true on a match, unlike strcmp.
        if (VexFileNameCompare(node->file->name.c_str(), name)) {
            return VexSharedPtr<VexFile>(node->file);
        }
    }
    return {};
}

VexSharedPtr<VexFile> VexLoader::IsLoaded(const char* name) const {
    VexSharedPtr<VexFile> file = findFile(name);
    // A file that is merely resolved does not count, because its own imports may still be missing.
    if (file && (file->state == kVexFileLinked || file->state == kVexFileLinkedUnplaced)) {
        return file;
    }
    return {};
}

// Nothing is read here: a new record waits in the requested state until Update calls the host. The
// caller receives a counted reference, while the list node holds a plain pointer.
VexSharedPtr<VexFile> VexLoader::Load(const char* name) {
    VexSharedPtr<VexFile> file = findFile(name);
    if (file) {
        return file;
    }
    VexFile* made = new VexFile(name);
    void* block = VexNonGCAlloc(sizeof(Node));
    // The record and its node are separate allocations; if either fails, the other is given back
    // and the caller gets null.
    if (made == nullptr || block == nullptr) {
        if (block != nullptr) {
            VexNonGCFree(block, sizeof(Node));
        }
        delete made;
        return {};
    }
    made->loader = this;
    mHead = new (block) Node{made, mHead};
    return VexSharedPtr<VexFile>(made);
}

void VexLoader::Invalidate(VexFile* file) {
    // Walking by the address of each link lets the first node be removed like any other.
    for (Node** link = &mHead; *link != nullptr; link = &(*link)->next) {
        if ((*link)->file == file) {
            Node* node = *link;
            *link = node->next;
            VexNonGCFree(node, sizeof(Node));
            // Update reads this null as news that the node is gone, and CompleteLoad ignores an
            // answer for such a record.
            file->loader = nullptr;
            return;
        }
    }
}

int VexLoader::FileCount() const {
    int count = 0;
    for (Node* node = mHead; node != nullptr; node = node->next) {
        ++count;
    }
    return count;
}

void VexLoader::Refuse(VexFile* file, const std::string& why) {
    // Said on stderr: the runtime's debug print also carries the scripts'
    // traces, and the game keeps it silent.
    std::fprintf(stderr, "encore: ui movie %s refused: %s; its targets stay empty\n",
                 file->name.c_str(), why.c_str());
    // The callback below may drop the last outside reference, so one is held until the end.
    VexSharedPtr<VexFile> keep(file);
    file->state = kVexFileFailed;
    file->animation.reset();
    // Unlinked before the callback, so a request for the same name made from there gets a new
    // record instead of the failed one.
    Invalidate(file);
    if (onFailed) {
        onFailed(file);
    }
}

void VexLoader::CompleteLoad(VexFile* file, VexImageView movieImage, VexImageView constImage,
                             void* hostAnimation) {
    // Only a listed record that is waiting for its answer is accepted, so a second answer for the
    // same file changes nothing.
    if (file == nullptr || file->state != kVexFileLoading || file->loader != this) {
        return;
    }
    if (movieImage.data == nullptr) {
        // The host could not read the movie; nothing is waiting for it.
        if (hostAnimation != nullptr) {
            VexHostCall(gVexFuncs.FreeAnimation, hostAnimation);
        }
        Refuse(file, "the host could not read it");
        return;
    }
    auto animation = std::make_unique<VexCharacterAnimation>();
    std::string error;
    // Resolve runs only when Parse has succeeded. Both work on a local object, so the record takes
    // over the result only after both pass.
    if (!animation->Parse(movieImage, constImage, &error) ||
        !animation->Resolve(hostAnimation, this, &error)) {
        VexHostCall(gVexFuncs.FreeConstantTable, const_cast<unsigned char*>(constImage.data));
        VexHostCall(gVexFuncs.FreeAnimation, hostAnimation);
        Refuse(file, error);
        return;
    }
    file->movieImage = movieImage;
    // Root must be read before the move below, which leaves the local pointer null.
    file->rootCharacter = animation->Root();
    file->hostAnimation = hostAnimation;
    file->animation = std::move(animation);
    file->state = kVexFileResolved;
    VexHostCall(gVexFuncs.FreeConstantTable, const_cast<unsigned char*>(constImage.data));
}

// A file without imports passes at once. Imports have to be linked, not just parsed, so with A
// importing B and B importing C the order is C, B, A.
bool VexLoader::AllImportsAvailable(const VexFile& file) const {
    if (file.animation == nullptr) {
        return false;
    }
    for (const VexImport& import : file.animation->Imports()) {
        if (!IsLoaded(import.movieName)) {
            return false;
        }
    }
    return true;
}

void VexLoader::notify(VexFile* file) {
    if (onLinked) {
        onLinked(file);
    }
}

// Passes repeat while something links, since one link can free another file. If A stands before B
// and imports it, the first pass links B, the second links A and the third finds nothing and
// returns.
void VexLoader::Update() {
    for (;;) {
        bool linked = false;
        bool restart = false;
        for (Node* node = mHead; node != nullptr && !restart;) {
            // The host may complete or refuse a record from inside its
            // callback: hold it, and start over when it left the list.
            VexSharedPtr<VexFile> file(node->file);
            switch (file->state) {
                case kVexFileRequested:
                    // Set before the call because the host may answer from inside it, and
                    // CompleteLoad accepts only a file in the loading state.
                    file->state = kVexFileLoading;
                    VexHostCall(gVexFuncs.LoadAnimationFile, file->name.c_str(), file);
                    break;
                case kVexFileResolved:
                    if (AllImportsAvailable(*file.Get())) {
                        // Changed before Link and notify, so that code reached from them already
                        // finds the file through IsLoaded.
                        file->state = kVexFileLinked;
                        file->animation->Link(file->hostAnimation);
                        notify(file.Get());
                        linked = true;
                    }
                    break;
                default:
                    break;
            }
            if (file->loader != this) {
                // The node was freed when the record left the list, so its next pointer can no
                // longer be read.
                restart = true;
            } else {
                node = node->next;
            }
        }
        if (!linked && !restart) {
            return;
        }
    }
}

void VexLoader::CancelPreloadedAnimation(const char* name) {
    VexFile* record = nullptr;
    for (Node* node = mHead; node != nullptr && record == nullptr; node = node->next) {
        if (VexFileNameCompare(node->file->name.c_str(), name)) {
            record = node->file;
        }
    }
    if (record == nullptr) {
        return;
    }
    VexSharedPtrIncRef(record);  // the lookup's reference
    if (record->state == kVexFileLoading) {
        if (record->hostAnimation != nullptr) {
            VexHostCall(gVexFuncs.FreeAnimation, record->hostAnimation);
            // Cleared so that the same host animation is not handed back twice.
            record->hostAnimation = nullptr;
        }
    } else if (record->state >= kVexFileResolved && record->animation != nullptr) {
        for (const VexImport& import : record->animation->Imports()) {
            VexSharedPtr<VexFile> imported = findFile(import.movieName);
            // An import is spared while a movie the linker holds still needs it. With no linker
            // attached, imports are cancelled too.
            if (imported && !(isImportedByLinker && isImportedByLinker(*imported.Get()))) {
                imported.Reset();
                CancelPreloadedAnimation(import.movieName);
            }
        }
    }
    // The lookup's reference and one more: each call gives back one
    // reference held elsewhere (the front end relies on this).
    if (record->refCount > 1) {
        // With one outside holder the count goes 1, 2 after the lookup, 1 here and 0 below, which
        // ends the record. With two holders it finishes at 1 and the record lives on.
        --record->refCount;
    }
    VexSharedPtrDecRef(record);
}
