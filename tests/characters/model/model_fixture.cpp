/*
 * Builds small parts in memory and takes them through writing, extraction, pointer resolution and
 * compilation. Chain supplies bones to SimplePart; Load writes the part, hands the image to
 * Extract and resolves the result, and Compile adds loaded parts to a model. The checks are
 * EXPECTs, so a failure is recorded and the helper carries on, and a caller may still receive a
 * null part. The compiled model refers to the parts it was given, so they must outlive it.
 */
#include "model_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace model_test {

std::vector<mdfgen::Bone> Chain(const std::vector<std::string>& names) {
    std::vector<mdfgen::Bone> bones;
    for (size_t j = 0; j < names.size(); ++j) {
        mdfgen::Bone bone;
        bone.name = names[j];
        // Translations are relative to the parent, so bone 3 of a chain ends up at y = 3.
        bone.bindTranslation = {0.0f, j == 0 ? 0.0f : 1.0f, 0.0f};
        if (j > 0) {
            bone.parentBone = static_cast<int16_t>(j - 1);
        }
        bones.push_back(bone);
    }
    return bones;
}

mdfgen::Part SimplePart(int partId, std::vector<mdfgen::Bone> bones) {
    mdfgen::Part part;
    part.partId = static_cast<int8_t>(partId);
    for (mdfgen::Bone& bone : bones) {
        // Fills in the part only for bones that have a parent bone but no parent part yet. Roots
        // stay roots, and a link into another part is kept.
        if (bone.parentBone >= 0 && bone.parentPart < 0) {
            bone.parentPart = static_cast<int16_t>(partId);
        }
    }
    part.bones = std::move(bones);
    part.materials.push_back(mdfgen::Material{{"body", "", "", "", ""}, 1.0f});
    mdfgen::MeshGroup group;
    // A boneless part still gets one matrix, so that its group has something to draw with.
    const size_t count = part.bones.empty() ? 1 : part.bones.size();
    for (size_t j = 0; j < count; ++j) {
        part.blendedMatrices.push_back(
            {mdfgen::Influence{100, static_cast<uint8_t>(part.bones.empty() ? 0 : j),
                               static_cast<uint8_t>(part.bones.empty() ? 0 : partId)}});
        // A group lists at most ten matrices; a 64-bone part has 64 records but names the first
        // ten.
        if (group.matrices.size() < 10) {
            group.matrices.push_back(static_cast<int32_t>(j));
        }
    }
    group.lists.push_back(mdfgen::DisplayList{{0x99, 0x00, 0x00}, 0, 0});
    part.groups.push_back(group);
    part.vertices.resize(4);
    return part;
}

std::unique_ptr<tMdfPart> Extract(const mdfgen::PartImage& image) {
    const std::vector<uint8_t> archive = mdfgen::WriteArchive({image});
    cMdfArchive view;
    EXPECT_TRUE(view.linkArchive(archive.data(), archive.size()));
    auto part = view.getModelPartByIndex(0);
    EXPECT_NE(part, nullptr);
    return part;
}

std::unique_ptr<tMdfPart> Load(const mdfgen::PartImage& image) {
    auto part = Extract(image);
    if (part != nullptr) {
        const char* failure = cAnimModel::plat_resolveModelPointers(*part);
        // The streamed text is evaluated only when the check fails, so a null result is never
        // printed.
        EXPECT_EQ(failure, nullptr) << failure;
    }
    return part;
}

std::unique_ptr<tMdfPart> Load(const mdfgen::Part& part) {
    return Load(mdfgen::WritePart(part));
}

std::unique_ptr<cAnimModel> Compile(const std::vector<tMdfPart*>& parts,
                                    std::vector<int32_t> keys) {
    auto model = std::make_unique<cAnimModel>();
    model->init(static_cast<int>(parts.size()) + 1);
    for (tMdfPart* part : parts) {
        EXPECT_TRUE(model->addModelPart(0, &part->header, 0.0f, 0));
    }
    EXPECT_TRUE(model->compile(keys, nullptr, true));
    return model;
}

}  // namespace model_test
