/*
 * Keeps the bank table and ties the chunk cache to the registered instance's lifetime.
 */
#include "characters/anim/AnimDataBase.h"

#include "characters/anim/CmpAnimCache.h"

cAnimDataBase* cAnimDataBase::TheAnimDataBase = nullptr;

cAnimDataBase::cAnimDataBase() {
    TheAnimDataBase = this;
    for (cAdfDataSource*& source : m_sources) {
        source = nullptr;
    }
    cCmpAnimCache::Init();
}

cAnimDataBase::~cAnimDataBase() {
    cCmpAnimCache::Flush();
    if (TheAnimDataBase == this) {
        TheAnimDataBase = nullptr;
    }
}

void cAnimDataBase::flushChanCache() {
    cCmpAnimCache::Flush();
}

cAdfDataSource* cAnimDataBase::sourceOf(tAnimID id) const {
    const int bank = AnimIDBank(id);
    // Bank 255, as in kAnimIDInvalid, has no slot and must not index the array.
    return bank < kAnimBankCount ? m_sources[bank] : nullptr;
}
