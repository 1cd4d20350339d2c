#pragma once

// The placed objects of a clip, button or level: holders in ascending depth
// after a sentinel holder (kind 46, depth -1). Each linked holder carries
// one reference taken when it was linked.

#include <cstdint>

#include "ui/vex/VexMovie.h"
#include "ui/vex/VexUserFunctions.h"

class JXStringC;
class VexCIH;
class VexGCMarker;
class VexNativeHash;
class VexRenderingContext;
class VexValue;
struct VexCharacter;
struct VexCXForm;
struct VexEventActionSet;
struct VexMatrix;
struct VexRect;

class VexDisplayList final : public VexTimelineDisplayList {
public:
    // Masks one list keeps active at once; further masks clip nothing.
    static constexpr int kMaxMasks = 32;

    VexDisplayList();
    ~VexDisplayList() override;
    VexDisplayList(const VexDisplayList&) = delete;
    VexDisplayList& operator=(const VexDisplayList&) = delete;

    static void* operator new(size_t size) noexcept;
    static void operator delete(void* p, size_t size) noexcept;

    VexCIH* Sentinel() const { return mSentinel; }
    // The first object, or null.
    VexCIH* First() const;

    // With a name, a removed holder of that name (anywhere) is found first.
    // Otherwise `found` is the object at `depth` or null and the result is
    // the last object before that position (the sentinel at the start).
    VexCIH* findInst(int32_t depth, const JXStringC* name, VexCIH** found) const;
    void insert(VexCIH* prev, VexCIH* holder);
    void insertAtDepth(int32_t depth, VexCIH* holder);
    // Unlinks without releasing.
    void unlink(VexCIH* holder);

    VexCIH* instantiateCharacter(int32_t depth, const VexCharacter* character,
                                 const JXStringC* name, VexCIH* parent, bool replace,
                                 int32_t clipDepth, bool* isNew);
    VexCIH* placeObject(VexCIH* existing, int32_t depth, const VexCharacter* character,
                        const JXStringC* name, VexCIH* parent, bool replace, int32_t clipDepth,
                        const VexCXForm* cxform, const VexMatrix* matrix,
                        const VexEventActionSet* clipActions, float ratio, VexValue* initObject);

    // Timeline forms.
    void placeObject(const VexControlPlaceObject2& place, VexCIH* parent) override;
    void removeObject(int32_t depth) override;
    VexCIH* placeFromPseudo(const VexPseudoDisplayList::Entry& entry, VexCIH* parent);

    void removeObject(VexCIH* holder);
    void removeClonedObject(VexCIH* holder);
    void clear(bool unload);
    void PreDestroy() { clear(false); }

    void render(VexRenderingContext& context, VexMaskRenderOperation maskOp);
    void _getBoundingRect(VexRenderingContext& context, VexRect& rect);
    void tick();
    void deallocAssetStringRecursive();
    void RegisterReferences(VexGCMarker& marker);

    // Brings the list to the state a seek replayed into `pseudo`.
    void mergeState(const VexPseudoDisplayList& pseudo, VexNativeHash* members, bool keepUnlisted,
                    VexCIH* owner);

private:
    void AddToDisplayList(VexNativeHash* members, const VexPseudoDisplayList::Entry& entry,
                          VexCIH* owner);
    void ReplaceDisplyListItem(VexNativeHash* members, VexCIH* holder,
                               const VexPseudoDisplayList::Entry& entry, VexCIH* owner);

    VexCIH* mSentinel = nullptr;
};

// Registers a newly placed holder with the animation pool's sets; with
// `initialise`, its initialise and construct clip actions run.
void _addToSetCaches(VexCIH* holder, bool initialise);
