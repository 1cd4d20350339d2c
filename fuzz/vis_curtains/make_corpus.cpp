// Writes the committed corpus of the curtain target: the demo disc's worlds
// hold no curtains, so these are small curtains laid out by hand in the
// record's form (reference point, four corners, own plane, then the box
// from offset 160, big-endian floats in 196 bytes).
//   vis_curtains_corpus fuzz/corpus/vis_curtains

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "core/files/ByteOrder.h"
#include "gameflow/render/cOcclusionMan.h"

namespace {

using Bytes = std::vector<uint8_t>;

void PutFloat(Bytes& bytes, size_t offset, float value) {
    JX::Endian::big_put(&bytes[offset], std::bit_cast<uint32_t>(value), 4);
}

// A square curtain across the z axis at depth z, half-width w, facing the
// eye at the origin (or turned away).
Bytes Curtain(float z, float w, bool turnedAway = false) {
    Bytes r(tVisCurtainRecord::kSize, 0);
    const float reference[4] = {0.0f, 0.0f, z, 1.0f};
    for (int i = 0; i < 4; ++i) {
        PutFloat(r, 4 * static_cast<size_t>(i), reference[i]);
    }
    const float xs[4] = {-w, -w, w, w};
    const float ys[4] = {-w, w, w, -w};
    for (size_t k = 0; k < 4; ++k) {
        PutFloat(r, 16 + 16 * k, xs[k]);
        PutFloat(r, 20 + 16 * k, ys[k]);
        PutFloat(r, 24 + 16 * k, z);
        PutFloat(r, 28 + 16 * k, 1.0f);
    }
    PutFloat(r, 88, turnedAway ? -1.0f : 1.0f);
    PutFloat(r, 92, turnedAway ? z : -z);
    const float box[6] = {-w, -w, z, w, w, z};
    for (size_t i = 0; i < 6; ++i) {
        PutFloat(r, 160 + 4 * i, box[i]);
    }
    return r;
}

Bytes Input(float eyeX, float eyeY, float eyeZ, const std::vector<Bytes>& records) {
    Bytes input(12, 0);
    PutFloat(input, 0, eyeX);
    PutFloat(input, 4, eyeY);
    PutFloat(input, 8, eyeZ);
    for (const Bytes& record : records) {
        input.push_back(static_cast<uint8_t>(record.size() >> 8));
        input.push_back(static_cast<uint8_t>(record.size()));
        input.insert(input.end(), record.begin(), record.end());
    }
    return input;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vis_curtains_corpus CORPUS-FOLDER\n");
        return 2;
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    std::vector<Bytes> many;
    for (int i = 0; i < 40; ++i) {
        many.push_back(Curtain(10.0f + 10.0f * static_cast<float>(i), 50.0f));
    }
    Bytes cornersAlike = Curtain(100.0f, 0.0f);
    Bytes nanReference = Curtain(150.0f, 50.0f);
    PutFloat(nanReference, 8, nan);
    Bytes infiniteBox = Curtain(200.0f, 50.0f);
    PutFloat(infiniteBox, 160, -infinity);
    PutFloat(infiniteBox, 172, infinity);
    Bytes cut = Curtain(50.0f, 50.0f);
    cut.resize(183);
    Bytes shortest = Curtain(60.0f, 50.0f);
    shortest.resize(184);
    const struct {
        const char* name;
        Bytes bytes;
    } inputs[] = {
        {"facing_and_turned_away",
         Input(0.0f, 0.0f, 0.0f, {Curtain(100.0f, 50.0f), Curtain(200.0f, 50.0f, true)})},
        {"forty_in_a_row", Input(0.0f, 0.0f, 0.0f, many)},
        {"degenerate", Input(0.0f, 0.0f, 0.0f, {cornersAlike, nanReference, infiniteBox})},
        {"cut_records", Input(0.0f, 0.0f, 0.0f, {cut, shortest, Bytes{}})},
        {"eye_not_a_number", Input(nan, 0.0f, infinity, {Curtain(100.0f, 50.0f)})},
    };
    for (const auto& input : inputs) {
        const std::filesystem::path path = std::filesystem::path(argv[1]) / input.name;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(input.bytes.data()),
                  static_cast<std::streamsize>(input.bytes.size()));
        if (!out) {
            std::fprintf(stderr, "vis_curtains_corpus: cannot write %s\n", path.string().c_str());
            return 1;
        }
    }
    return 0;
}
