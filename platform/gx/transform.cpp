#include "gx/transform.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "gx/gx_regs.h"

namespace gx {

namespace {

// Row `row` of XF matrix memory, 3 rows × 4 columns.
void MultiplyRows(const GpuState& s, uint32_t address, int rows, const float in[4], float out[]) {
    for (int r = 0; r < rows; ++r) {
        float sum = 0.0f;
        for (int c = 0; c < 4; ++c) {
            uint32_t at = (address + static_cast<uint32_t>(r * 4 + c)) % kXfMemoryEnd;
            sum += s.xfMemory[at] * in[c];
        }
        out[r] = sum;
    }
}

void MultiplyNormal(const GpuState& s, uint32_t row, const float in[3], float out[3]) {
    uint32_t base = kXfNormalMatrices + (row / 3u) * 9u;
    for (int r = 0; r < 3; ++r) {
        float sum = 0.0f;
        for (int c = 0; c < 3; ++c) {
            sum += s.xfMemory[(base + static_cast<uint32_t>(r * 3 + c)) % kXfMemoryEnd] * in[c];
        }
        out[r] = sum;
    }
}

float Channel(const Rgba& c, int i) {
    const uint8_t values[4] = {c.r, c.g, c.b, c.a};
    return static_cast<float>(values[i]);
}

void Normalise(float v[3]) {
    float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length > 0.0f) {
        for (int i = 0; i < 3; ++i)
            v[i] /= length;
    }
}

// Diffuse sum over the lights of a channel, per component, 0-255 scale.
void Diffuse(const GpuState& s, const ChannelControl& control, const float position[3],
             const float normal[3], float out[4]) {
    for (int light = 0; light < 8; ++light) {
        if (!(control.lightMask & (1 << light))) {
            continue;
        }
        uint32_t base = kXfLights + static_cast<uint32_t>(light) * 16u;
        float toLight[3];
        for (int i = 0; i < 3; ++i) {
            toLight[i] = s.xfMemory[base + kXfLightPosition + i] - position[i];
        }
        Normalise(toLight);
        float dot = toLight[0] * normal[0] + toLight[1] * normal[1] + toLight[2] * normal[2];
        if (control.diffuse == 0) {
            dot = 1.0f;
        } else if (control.diffuse == 2) {
            dot = std::max(dot, 0.0f);
        }
        uint32_t packed = std::bit_cast<uint32_t>(s.xfMemory[base + kXfLightColour]);
        Rgba colour{static_cast<uint8_t>(packed >> 24), static_cast<uint8_t>(packed >> 16),
                    static_cast<uint8_t>(packed >> 8), static_cast<uint8_t>(packed)};
        for (int i = 0; i < 4; ++i) {
            out[i] += Channel(colour, i) * dot;
        }
    }
}

}  // namespace

void LightVertex(const GpuState& s, int channel, const float position[3], const float normal[3],
                 const InputVertex& in, float out[4]) {
    Rgba vertexColour = in.hasColour[channel] ? in.colour[channel] : Rgba{255, 255, 255, 255};
    for (int part = 0; part < 2; ++part) {  // 0: colour (rgb), 1: alpha
        const ChannelControl& control = s.channel[channel + 2 * part];
        const Rgba& material = control.materialSource ? vertexColour : s.material[channel];
        int first = part == 0 ? 0 : 3;
        int last = part == 0 ? 3 : 4;
        if (!control.lighting) {
            for (int i = first; i < last; ++i)
                out[i] = Channel(material, i);
            continue;
        }
        const Rgba& ambient = control.ambientSource ? vertexColour : s.ambient[channel];
        float lit[4] = {0, 0, 0, 0};
        Diffuse(s, control, position, normal, lit);
        for (int i = first; i < last; ++i) {
            float light = std::clamp(Channel(ambient, i) + lit[i], 0.0f, 255.0f);
            out[i] = Channel(material, i) * light / 255.0f;
        }
    }
}

void TransformVertex(const GpuState& s, const InputVertex& in, ClipVertex& out) {
    const float position[4] = {in.position[0], in.position[1], in.position[2], 1.0f};
    float view[3];
    MultiplyRows(s, kXfPositionMatrices + uint32_t{in.positionMatrix} * 4u, 3, position, view);
    float normal[3] = {0.0f, 0.0f, 1.0f};
    if (in.hasNormal) {
        MultiplyNormal(s, in.positionMatrix, in.normal, normal);
        Normalise(normal);
    }

    const float* p = s.projection;
    if (s.projectionType == 0) {
        out.clip[0] = p[0] * view[0] + p[1] * view[2];
        out.clip[1] = p[2] * view[1] + p[3] * view[2];
        out.clip[2] = p[4] * view[2] + p[5];
        out.clip[3] = -view[2];
    } else {
        out.clip[0] = p[0] * view[0] + p[1];
        out.clip[1] = p[2] * view[1] + p[3];
        out.clip[2] = p[4] * view[2] + p[5];
        out.clip[3] = 1.0f;
    }

    for (int channel = 0; channel < 2; ++channel) {
        if (channel < s.numColours) {
            LightVertex(s, channel, view, normal, in, out.colour[channel]);
        } else {
            for (float& c : out.colour[channel])
                c = 0.0f;
        }
    }

    for (int g = 0; g < s.numTexGens && g < 8; ++g) {
        const TexGen& gen = s.texGen[g];
        float source[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        if (gen.type == 10) {  // SRTG: red and green of a lit colour
            int colour = gen.source == 20 ? 1 : 0;
            out.texCoord[g][0] = out.colour[colour][0] / 255.0f;
            out.texCoord[g][1] = out.colour[colour][1] / 255.0f;
            out.texCoord[g][2] = 1.0f;
            continue;
        }
        if (gen.source == 0) {
            source[0] = in.position[0];
            source[1] = in.position[1];
            source[2] = in.position[2];
        } else if (gen.source == 1) {
            source[0] = in.normal[0];
            source[1] = in.normal[1];
            source[2] = in.normal[2];
        } else if (gen.source >= 4 && gen.source <= 11) {
            source[0] = in.texCoord[gen.source - 4][0];
            source[1] = in.texCoord[gen.source - 4][1];
        }
        float result[3] = {0.0f, 0.0f, 1.0f};
        uint32_t matrix = in.texMatrix[g];
        if (matrix == 60 || matrix >= 64) {
            result[0] = source[0];
            result[1] = source[1];
            result[2] = gen.type == 0 ? source[2] : 1.0f;
        } else {
            MultiplyRows(s, kXfPositionMatrices + matrix * 4u, gen.type == 0 ? 3 : 2, source,
                         result);
        }
        if (gen.normalise) {
            Normalise(result);
        }
        if (gen.postMatrix != 125) {
            float in4[4] = {result[0], result[1], result[2], 1.0f};
            uint32_t address =
                kXfPostMatrices + uint32_t{static_cast<uint8_t>(gen.postMatrix - 64)} * 4u;
            MultiplyRows(s, address, 3, in4, result);
        }
        out.texCoord[g][0] = result[0];
        out.texCoord[g][1] = result[1];
        out.texCoord[g][2] = result[2];
    }
}

void LoadTransformedVertices(const GpuState& state, const AddressMap& memory, uint32_t format,
                             uint32_t stride, uint32_t count, ByteReader& in,
                             std::vector<ClipVertex>& out) {
    out.assign(count, ClipVertex{});
    InputVertex input;
    for (uint32_t i = 0; i < count; ++i) {
        LoadVertex(state, memory, format, stride, in, input);
        TransformVertex(state, input, out[i]);
    }
}

}  // namespace gx
