/*
 * Routes the memory of audio bindings through the engine's allocator and holds the pointer to the
 * one in use.
 */
#include "audio/music/IMndrToSnd.h"

#include "audio/music/MndrCore.h"

namespace Mndr {

IMndrToSnd* IMndrToSnd::sndimp = nullptr;

IMndrToSnd::~IMndrToSnd() = default;

void* IMndrToSnd::operator new(std::size_t size) noexcept {
    return MNDRI_memalloc(static_cast<int>(size));
}
void IMndrToSnd::operator delete(void* block) noexcept {
    MNDRI_memfree(block);
}

}  // namespace Mndr
