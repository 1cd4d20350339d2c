#pragma once

// Small model parts for the model tests, written with the content tool's
// MDF writer and loaded the way the model streaming loads them.

#include <memory>
#include <string>
#include <vector>

#include "characters/model/AnimModel.h"
#include "characters/model/MdfArchive.h"
#include "mdf_writer.h"

namespace model_test {

// A chain of bones named by `names`, each the child of the one before (the
// first a root), one unit apart along y.
std::vector<mdfgen::Bone> Chain(const std::vector<std::string>& names);

// One material with these tags, one group of one list naming it, and one
// rigid blended matrix per bone (or one on a part-0 root when boneless).
mdfgen::Part SimplePart(int partId, std::vector<mdfgen::Bone> bones);

// The part after extraction and resolution; fails the test on refusal.
std::unique_ptr<tMdfPart> Load(const mdfgen::PartImage& image);
std::unique_ptr<tMdfPart> Load(const mdfgen::Part& part);

// Header and body bytes without resolving.
std::unique_ptr<tMdfPart> Extract(const mdfgen::PartImage& image);

// A compiled model of these loaded parts at level 0 (shape 0, kind 0).
std::unique_ptr<cAnimModel> Compile(const std::vector<tMdfPart*>& parts,
                                    std::vector<int32_t> keys = {});

}  // namespace model_test
