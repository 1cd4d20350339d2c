#pragma once

// The list of movie file records and their road from requested to linked.
// The list holds no references: a record leaves it when it ends.
//
// A movie image that fails its checks, or a load the host could not read
// (a null image), marks the record failed: it leaves the list (a later
// request reads the disc again), its pending placements are cancelled and
// one line goes to the host's debug print.

#include <cstdint>
#include <functional>
#include <string>

#include "ui/vex/VexByteCode.h"
#include "ui/vex/VexFile.h"

class VexLoader {
public:
    VexLoader() = default;
    ~VexLoader();
    VexLoader(const VexLoader&) = delete;
    VexLoader& operator=(const VexLoader&) = delete;

    VexSharedPtr<VexFile> findFile(const char* name) const;
    // The record when it is linked (state 4 or 5), else null.
    VexSharedPtr<VexFile> IsLoaded(const char* name) const;
    // The existing record, or a new requested one at the front.
    VexSharedPtr<VexFile> Load(const char* name);

    // The host's answer to LoadAnimationFile. The images stay the host's
    // and are never written; the constant image is handed back through
    // FreeConstantTable right after resolving.
    void CompleteLoad(VexFile* file, VexImageView movieImage, VexImageView constImage,
                      void* hostAnimation);
    // Passes over the list until one links nothing.
    void Update();
    bool AllImportsAvailable(const VexFile& file) const;
    void notify(VexFile* file);
    void Invalidate(VexFile* file);
    void CancelPreloadedAnimation(const char* name);

    // Who hears of linked files (the linker) and of refused ones.
    std::function<void(VexFile*)> onLinked;
    std::function<bool(const VexFile&)> isImportedByLinker;
    std::function<void(VexFile*)> onFailed;

    // Records in list order (tests).
    int FileCount() const;
    // Visits every record in list order.
    template <class Visit>
    void ForEachFile(Visit visit) const {
        for (Node* node = mHead; node != nullptr; node = node->next) {
            visit(VexSharedPtr<VexFile>(node->file));
        }
    }

private:
    struct Node {
        VexFile* file;
        Node* next;
    };
    void Refuse(VexFile* file, const std::string& why);

    Node* mHead = nullptr;
};
