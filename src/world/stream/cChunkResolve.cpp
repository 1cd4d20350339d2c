/*
 * Turns streamed blocks into live world objects and takes them out again. resolve decodes a block
 * into a typed record held by the block, links it to records loaded earlier, then files its node
 * in the spatial hash or hands its bytes to a world service. unresolve undoes the registrations
 * under the same conditions, and leaves the block itself to the caller. Order matters: light pages
 * must come before patches and models before instances, because links are looked up once, at
 * resolve time.
 */
#include "world/stream/cChunkResolve.h"

#include <algorithm>
#include <string>

#include "world/cAnimObjectNode.h"
#include "world/cBucketMan.h"
#include "world/painter/cWorldPainterMan.h"
#include "world/stream/cHullMan.h"
#include "world/stream/cWorldInterface.h"
#include "world/stream/stream_block.h"
#include "world/world_log.h"
#include "world/world_records.h"

// Stays null until set from outside; painter images are then still decoded, but resolve and
// unresolve pass them to nobody.
cWorldPainterMan* cChunkResolve::PainterMan = nullptr;

namespace {

// The hull whose instances are never filed in the spatial hash.
constexpr uint32_t kUnfiledInstanceHull = 1;

// Decodes into a local record first, so a failed decode leaves the block's record as it was. On
// success the record is moved into the block before resolve files it, so the node address given to
// the hash lies in the block and not in this function's frame.
template <typename R, typename Decoder>
bool DecodeInto(tStreamDataBlock& block, Decoder decoder, std::string* error) {
    R record;
    if (!decoder(block.view(), record, error)) {
        return false;
    }
    block.m_record = std::move(record);
    return true;
}

// Returns null when the hull is not there or its table is too short for the id. The pointer leads
// into the hull's vector, so use it at once and do not keep it over a resize.
uint32_t* LightPageSlot(tResourceID id) {
    cHullNode* hull = cHullMan::hull(ResourceHull(id));
    if (hull == nullptr || ResourceIndex(id) >= hull->m_lightPages.size()) {
        return nullptr;
    }
    return &hull->m_lightPages[ResourceIndex(id)];
}

// Visits the spline's segments from the first one along the next links,
// at most its segment count, stopping at a link out of the spline.
template <typename Visit>
void WalkSegments(tSplineRecord& spline, Visit visit) {
    // Counting the steps ends a chain that loops: three segments linked 0, 1, 2, 0 give three
    // visits. An empty spline gives none. The link is read after the visit, so a visitor must
    // leave m_next alone.
    uint32_t at = 0;
    for (size_t n = 0; n < spline.m_segments.size() && at < spline.m_segments.size(); ++n) {
        tSplineSegment& segment = spline.m_segments[at];
        visit(segment);
        at = segment.m_next;
    }
}

// Every instance of a model with an animation length plays it in a cycle
// at real time from its start, at once unless the model starts stopped.
// Without the game's buckets (the content tools) instances stay still.
void MakeAnimatedNode(tInstanceRecord& instance) {
    const tModelRecord* model = instance.m_model;
    // Written as a negated comparison so that a NaN length is refused along with zero and negative
    // ones.
    if (model == nullptr || !(model->m_animationLength > 0.0f) ||
        gBucketMan.m_numBuckets <= kAnimObjectBucket) {
        return;
    }
    tMakeAnimObjectData data;
    data.m_mode = kAnimCycle;
    data.m_direction = 0;
    data.m_startFrame = 0.0f;
    // Lengths are in seconds at 30 frames each: 2.5 seconds give an end frame of 75, which a speed
    // of 30 frames per second plays in 2.5 seconds.
    data.m_endFrame = 30.0f * model->m_animationLength;
    data.m_speed = 30.0f;
    data.m_speedRange = 0.0f;
    data.m_initialFrame = 0.0f;
    data.m_randomStart = 0;
    data.m_expire = -1;
    auto* node = new cAnimObjectNode(kAnimObjectBucket, kObjNodeWorldAnimated, &instance, &data);
    if (model->m_startStopped == 0) {
        node->m_playing = 1;
    }
}

}  // namespace

// Resolve and unresolve both ask this, so a light's type and flags must not change while it is
// filed, or its removal would be skipped. Type 2 without the flag passes; type 3, or type 1 with
// kLightNotFiled, does not.
bool LightAccepted(int32_t lightType, uint32_t flags) {
    return (flags & kLightNotFiled) == 0 && (lightType == 1 || lightType == 2);
}

// Does nothing without a hash, so records can be resolved with no spatial index present.
void cChunkResolve::file(nash::NodeType type, nash::Node* node, const tBoundBox& box) {
    if (m_nash != nullptr) {
        m_nash->insert(type, node, box);
    }
}

// Needs the node, type and box that were given to file, so a record's box must not be altered
// while it is filed.
void cChunkResolve::remove(nash::NodeType type, nash::Node* node, const tBoundBox& box) {
    if (m_nash != nullptr) {
        m_nash->remnode(type, node, box);
    }
}

// Gives the block a fresh record on each success, which is why the adjustments made in resolve do
// not pile up when a block is resolved again. Types without a decoder get an opaque record and
// cannot fail; their raw bytes are used directly.
bool cChunkResolve::decode(uint32_t type, tStreamDataBlock& block) {
    std::string error;
    bool ok = true;
    switch (type) {
        case kStreamMaterial:
            ok = DecodeInto<tMaterialRecord>(block, DecodeMaterial, &error);
            break;
        case kStreamPatch:
            ok = DecodeInto<tPatchRecord>(block, DecodePatch, &error);
            break;
        case kStreamModel:
            ok = DecodeInto<tModelRecord>(block, DecodeModel, &error);
            break;
        case kStreamInstance:
            ok = DecodeInto<tInstanceRecord>(block, DecodeInstance, &error);
            break;
        case kStreamParticleModel:
            ok = DecodeInto<tParticleModelRecord>(block, DecodeParticleModel, &error);
            break;
        case kStreamParticleInstance:
            ok = DecodeInto<tParticleInstanceRecord>(block, DecodeParticleInstance, &error);
            break;
        case kStreamLight:
            ok = DecodeInto<tLightRecord>(block, DecodeLight, &error);
            break;
        case kStreamHalo:
            ok = DecodeInto<tHaloRecord>(block, DecodeHalo, &error);
            break;
        case kStreamSpline:
            ok = DecodeInto<tSplineRecord>(block, DecodeSpline, &error);
            break;
        case kStreamCollisionModel:
            ok = DecodeInto<tCollisionModelRecord>(block, DecodeCollisionModel, &error);
            break;
        case kStreamParticle:
            ok = DecodeInto<tParticleRecord>(block, DecodeParticle, &error);
            break;
        case kStreamPainterImage:
            block.m_record = tWPHeader{block.bytes(), block.size()};
            break;
        default:
            block.m_record = tOpaqueRecord{};
            break;
    }
    if (!ok) {
        WorldReport("world: %s record %08x does not decode (%s); it stays out of the world\n",
                    StreamTypeName(type), block.id(), error.c_str());
    }
    return ok;
}

// Returns before anything is registered if the block is null or does not decode, so a bad record
// costs only itself.
void cChunkResolve::resolve(uint32_t type, tResourceID id, tStreamDataBlock* block) {
    if (block == nullptr || !decode(type, *block)) {
        return;
    }
    switch (type) {
        case kStreamPatch: {
            tPatchRecord& patch = *block->as<tPatchRecord>();
            // Stays 0 when the hull is missing or the page number is negative or past the table.
            uint32_t texture = 0;
            const cHullNode* hull = cHullMan::hull(ResourceHull(id));
            if (hull != nullptr && patch.m_lightPage >= 0 &&
                static_cast<size_t>(patch.m_lightPage) < hull->m_lightPages.size()) {
                texture = hull->m_lightPages[static_cast<size_t>(patch.m_lightPage)];
            }
            // The field changes meaning here, from an index into the hull's table to the low 16
            // bits of a texture number: page 3 with texture 70 in its slot becomes 70.
            patch.m_lightPage = static_cast<int16_t>(texture & 0xFFFFu);
            file(nash::kNashPatch, &patch.m_node, patch.m_box);
            break;
        }
        case kStreamModel: {
            // Materials stream ahead of the models that name them; one not
            // loaded stays null and its groups are not drawn.
            tMaterialBlockRecord& materials = block->as<tModelRecord>()->m_materialBlock;
            // Null results are pushed too, so m_records[i] keeps matching m_materials[i].
            materials.m_records.clear();
            for (tResourceID material : materials.m_materials) {
                materials.m_records.push_back(
                    cHullMan::findRecord<tMaterialRecord>(kStreamMaterial, material));
            }
            break;
        }
        case kStreamInstance: {
            tInstanceRecord& instance = *block->as<tInstanceRecord>();
            // A streamed instance is never a run-time one, whatever the stream
            // says: only the custom-instance pool hands those out.
            instance.m_flags &= ~(kInstanceRunTime | (kInstanceRunTime << 16));
            instance.m_flags |= kInstanceLoading;
            const tModelRecord* model =
                cHullMan::findRecord<tModelRecord>(kStreamModel, instance.m_modelId);
            // Points into the model's own record, so the model must stay loaded as long as the
            // instance uses it. Without a model both pointers are null and no animation node is
            // made.
            instance.m_materialBlock = model != nullptr ? &model->m_materialBlock : nullptr;
            instance.m_model = model;
            instance.m_patternState = 0;
            instance.m_enabled = 1;
            // Cleared before MakeAnimatedNode, since unresolve takes a non-null value for a node
            // to delete.
            instance.m_objectNode = nullptr;
            if (ResourceHull(id) != kUnfiledInstanceHull) {
                file(nash::kNashInstance, &instance.m_node, instance.m_box);
            }
            MakeAnimatedNode(instance);
            break;
        }
        case kStreamParticleInstance: {
            tParticleInstanceRecord& particle = *block->as<tParticleInstanceRecord>();
            // Particle instances, lights, halos and spline segments share one hash type, so the
            // kind is set before filing to tell them apart.
            particle.m_kind = kSpaceParticleInstance;
            file(nash::kNashTyped, &particle.m_node, particle.m_box);
            break;
        }
        case kStreamLight: {
            tLightRecord& light = *block->as<tLightRecord>();
            if (LightAccepted(light.m_type, light.m_flags)) {
                light.m_range = std::min(light.m_range, kMaxLightRange);
                light.m_kind = kSpaceLight;
                file(nash::kNashTyped, &light.m_node, light.m_box);
            }
            break;
        }
        case kStreamHalo: {
            tHaloRecord& halo = *block->as<tHaloRecord>();
            halo.m_word84 += kHaloWordStep;
            halo.m_kind = kSpaceHalo;
            file(nash::kNashTyped, &halo.m_node, halo.m_box);
            break;
        }
        case kStreamSpline: {
            tSplineRecord& spline = *block->as<tSplineRecord>();
            // Owner and id go to all segments, including those the walk along the links does not
            // reach and therefore does not file.
            for (tSplineSegment& segment : spline.m_segments) {
                segment.m_spline = &spline;
                segment.m_id = id;
            }
            WalkSegments(spline, [&](tSplineSegment& segment) {
                segment.m_kind = kSpaceSplineSegment;
                file(nash::kNashTyped, &segment.m_node, segment.m_box);
            });
            break;
        }
        case kStreamImage:
            if (iWorldTextures* textures = cWorldInterface::services().m_textures) {
                textures->addTexture(block->bytes(), block->size(), "strm_tex",
                                     static_cast<int>(ResourceIndex(id)));
            }
            break;
        case kStreamLightPage: {
            // Remains -1 without a texture service, and the slot then holds a value that unresolve
            // reads as negative and does not remove.
            int texture = -1;
            if (iWorldTextures* textures = cWorldInterface::services().m_textures) {
                texture = textures->addTexture(block->bytes(), block->size(), "strm_lpg", -1);
            }
            if (uint32_t* slot = LightPageSlot(id)) {
                *slot = static_cast<uint32_t>(texture);
            } else {
                WorldReport("world: light page %08x has no slot in its hull's table\n", id);
            }
            break;
        }
        case kStreamVisCurtain:
            if (iWorldOcclusion* occlusion = cWorldInterface::getOcclusionMan()) {
                occlusion->addVisCurtain(block->bytes(), block->size());
            }
            break;
        case kStreamPainterImage:
            if (PainterMan != nullptr) {
                PainterMan->load(ResourceHull(id), block->as<tWPHeader>());
            }
            break;
        case kStreamParticle:
            block->as<tParticleRecord>()->m_word204 += kHaloWordStep;
            break;
        case kStreamGroupControl:
            if (iWorldGroupControls* controls = cWorldInterface::getGroupControlMan()) {
                controls->addGroupControl(block->bytes(), block->size());
            }
            break;
        default:
            break;
    }
}

// Returns the pointer it was given in every case, null included. A block without a decoded record
// was never registered, so nothing is undone for it.
tStreamDataBlock* cChunkResolve::unresolve(uint32_t type, tResourceID id, tStreamDataBlock* block) {
    if (block == nullptr || !block->decoded()) {
        return block;
    }
    switch (type) {
        case kStreamPatch: {
            tPatchRecord& patch = *block->as<tPatchRecord>();
            remove(nash::kNashPatch, &patch.m_node, patch.m_box);
            break;
        }
        case kStreamInstance: {
            tInstanceRecord& instance = *block->as<tInstanceRecord>();
            // The hull's unload deletes its instances' nodes first; one left
            // here must not outlive the record it reads.
            if (instance.m_objectNode != nullptr) {
                delete ActiveNode(&instance);
            }
            // Same test as in resolve: instances of that hull were not inserted, so there is
            // nothing to take out.
            if (ResourceHull(id) != kUnfiledInstanceHull) {
                remove(nash::kNashInstance, &instance.m_node, instance.m_box);
            }
            break;
        }
        case kStreamParticleInstance: {
            tParticleInstanceRecord& particle = *block->as<tParticleInstanceRecord>();
            particle.m_kind = kSpaceParticleInstance;
            remove(nash::kNashTyped, &particle.m_node, particle.m_box);
            break;
        }
        case kStreamLight: {
            tLightRecord& light = *block->as<tLightRecord>();
            if (LightAccepted(light.m_type, light.m_flags)) {
                light.m_kind = kSpaceLight;
                remove(nash::kNashTyped, &light.m_node, light.m_box);
            }
            break;
        }
        case kStreamHalo: {
            tHaloRecord& halo = *block->as<tHaloRecord>();
            halo.m_kind = kSpaceHalo;
            remove(nash::kNashTyped, &halo.m_node, halo.m_box);
            break;
        }
        case kStreamSpline:
            // Follows the same links as resolve, so the segments removed are those that were
            // filed, provided the links are unchanged.
            WalkSegments(*block->as<tSplineRecord>(), [&](tSplineSegment& segment) {
                segment.m_kind = kSpaceSplineSegment;
                remove(nash::kNashTyped, &segment.m_node, segment.m_box);
            });
            break;
        case kStreamImage:
            if (iWorldTextures* textures = cWorldInterface::services().m_textures) {
                textures->removeTexture(static_cast<int>(ResourceIndex(id)));
            }
            break;
        case kStreamLightPage:
            if (uint32_t* slot = LightPageSlot(id)) {
                // Read before the slot is reset, as the slot holds the only copy of the texture
                // number; images need none, being removed by their resource index.
                const int texture = static_cast<int>(*slot);
                *slot = kNoOffset;
                iWorldTextures* textures = cWorldInterface::services().m_textures;
                if (textures != nullptr && texture >= 0) {
                    textures->removeTexture(texture);
                }
            }
            break;
        case kStreamVisCurtain:
            if (iWorldOcclusion* occlusion = cWorldInterface::getOcclusionMan()) {
                // Only the address of the bytes identifies the curtain, so the block must still
                // hold the data it was added with. Group controls work the same way.
                occlusion->removeVisCurtain(block->bytes());
            }
            break;
        case kStreamPainterImage:
            if (PainterMan != nullptr) {
                PainterMan->unload(ResourceHull(id));
            }
            break;
        case kStreamGroupControl:
            if (iWorldGroupControls* controls = cWorldInterface::getGroupControlMan()) {
                controls->removeGroupControl(block->bytes());
            }
            break;
        default:
            break;
    }
    return block;
}
