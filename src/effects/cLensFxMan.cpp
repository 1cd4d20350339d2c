#include "effects/cLensFxMan.h"

#include "render/ngc_graphics_man.h"

bool cLensFxMan::mbDrawSun = true;

cLensFxMan::~cLensFxMan() {
    DeleteAllHaloRecords();
    if (TheGraphicsMan != nullptr) {
        TheGraphicsMan->SetLensFXCallBack(nullptr, nullptr);
    }
    mbDrawSun = false;
}

void cLensFxMan::DeleteHaloRecord(tHaloRecord* record) {
    if (record == nullptr || record->m_lensEffect == nullptr) {
        return;
    }
    tLensFxNode* node = record->m_lensEffect;
    if (node->previous != nullptr && node->previous->m_lensEffect != nullptr) {
        node->previous->m_lensEffect->next = node->next;
    } else if (node->previous == nullptr) {
        m_first = node->next;
    }
    if (node->next != nullptr && node->next->m_lensEffect != nullptr) {
        node->next->m_lensEffect->previous = node->previous;
    }
    delete node;
    record->m_lensEffect = nullptr;
}

void cLensFxMan::DeleteAllHaloRecords() {
    tHaloRecord* record = m_first;
    while (record != nullptr) {
        tHaloRecord* next = record->m_lensEffect != nullptr ? record->m_lensEffect->next : nullptr;
        DeleteHaloRecord(record);
        record = next;
    }
    m_first = nullptr;
}

void cLensFxMan::beginDrawFrame() {
    cNGCGraphicsMan* man = TheGraphicsMan;
    if (man == nullptr) {
        return;
    }
    man->PushDrawState();
    *man->CurrentDrawState() = sDrawState::s_defaultDrawState;
    sDrawState& state = *man->CurrentDrawState();
    DS_SET(state, 1, ZWRITE, 1u);
    DS_SET(state, 1, ASORT, 3u);
    DS_SET(state, 2, ALPHASORTKEY, 0u);
    DS_SET(state, 1, ABLEND, 7u);
    DS_SET(state, 2, LAYER, 7u);
}

void cLensFxMan::endDrawFrame() {
    if (TheGraphicsMan != nullptr) {
        TheGraphicsMan->PopDrawState();
    }
}
