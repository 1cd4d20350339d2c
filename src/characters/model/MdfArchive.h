#pragma once

// Model archives: a table of 128-byte part headers and a packed-data area
// with each part's body compressed with Zindle. `cMdfArchive` extracts one
// part as its header and decompressed body (`tMdfPart`), which the model
// streaming then resolves into native records and hands to the models.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "render/mdf_format.h"

// One extracted part: its header, its body bytes and, once resolved, the
// native records the header links. A private copy made by the body-shape
// morph is another tMdfPart with its own body and records.
class tMdfPart {
public:
    tMdfPart() = default;
    ~tMdfPart();
    tMdfPart(const tMdfPart&) = delete;
    tMdfPart& operator=(const tMdfPart&) = delete;

    tMdfModelHeader header{};
    std::unique_ptr<uint8_t[]> body;

    // Parses and checks every record of the body: offsets, counts and sizes
    // inside the body, material indices inside it, bones, at most ten
    // matrices per group, display lists inside the body, blended matrices of
    // one to three influences. On success the header links the records and
    // carries flag 4; on failure the part is left unresolved and the reason
    // is returned as a short text (nullptr on success).
    const char* Resolve();

    // A copy of the resolved part `source` links, without its final geo-morph
    // block: the header and body bytes copied, the records copied with their
    // run-time state, geo-morph count 0 and the body size reduced by the
    // block.
    static std::unique_ptr<tMdfPart> CopyWithoutGeoMorph(const tMdfModelHeader& source);

private:
    void LinkRecords();

    std::vector<tMdfBone> mBones;
    std::vector<tMdfMorphChannel> mChannels;
    std::vector<tMdfMorphTarget> mTargets;
    std::vector<tMdfGeoMorphTarg> mGeoTargets;
    std::vector<tMdfBlendedMatrix> mBlended;
    std::vector<tMdfMeshGroup> mGroups;
    std::vector<tMdfDisplayList> mLists;
};

class cMdfArchive {
public:
    cMdfArchive() = default;
    ~cMdfArchive() { purge(); }
    cMdfArchive(const cMdfArchive&) = delete;
    cMdfArchive& operator=(const cMdfArchive&) = delete;

    // Takes ownership of a loaded image (allocated with new[]) and links it.
    bool attachArchive(uint8_t* image, size_t size);
    // Views an image the caller keeps; false when it is too small to hold
    // the archive header or its table offsets lie outside it.
    bool linkArchive(const uint8_t* image, size_t size);
    // Part i's header followed by its decompressed body, unresolved; null
    // when the header lies outside the image, the body's stream lies outside
    // the packed data, or the stream does not decode to the body size.
    std::unique_ptr<tMdfPart> getModelPartByIndex(int index) const;
    // How many whole headers fit between the header table and the end of
    // the image (an upper bound: the archive stores no part count).
    int headerCapacity() const;
    // The headers between the table and the packed data, as the content
    // tools lay archives out.
    int headersBeforePackedData() const;
    void purge();

private:
    uint8_t* mOwnedImage = nullptr;
    const uint8_t* mArchive = nullptr;
    size_t mSize = 0;
    uint32_t mHeaderTable = 0;
    uint32_t mPackedData = 0;
};
