#pragma once

// The mark-and-sweep collector over the GC pool. Reference counting frees
// most values; the collector reclaims the cycles. It runs only when asked,
// at the end of a frame, and once more at shutdown.
//
// Marking uses an explicit work stack instead of recursion, so a long chain
// of objects never runs the native stack out.

#include <cstddef>

class VexValue;

// Marks values and remembers them for a later visit of their references.
class VexGCMarker {
public:
    VexGCMarker() = default;
    ~VexGCMarker();
    VexGCMarker(const VexGCMarker&) = delete;
    VexGCMarker& operator=(const VexGCMarker&) = delete;

    // Marks a GC value that is not marked yet and queues it; null, marked
    // and non-GC values are ignored (the latter reference nothing).
    void Visit(VexValue* value);
    // Visits the references of every queued value until none is left.
    void Drain();

private:
    void Push(VexValue* value);

    VexValue** mStack = nullptr;
    size_t mCount = 0;
    size_t mCapacity = 0;
};

class VexGC {
public:
    static void Initialize();
    static void CleanUnreachable();
    static void CleanAll();
};

// Runtime roots beyond the GC-root counts: the animation pool's references
// and the class-registration table.
void VexRegisterGlobalReferences(VexGCMarker& marker);
