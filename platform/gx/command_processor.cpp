#include "gx/command_processor.h"

#include <atomic>
#include <bit>
#include <cstring>
#include <vector>

#include "gx/byte_reader.h"
#include "gx/efb_copy.h"
#include "gx/gx_regs.h"
#include "gx/register_file.h"
#include "gx/renderer.h"
#include "gx/transform.h"
#include "gx/vertex_loader.h"

namespace gx {

namespace {
std::atomic<bool> gGeneralStreamPaths{false};
}  // namespace

void UseGeneralStreamPaths(bool general) {
    gGeneralStreamPaths.store(general, std::memory_order_relaxed);
}

bool GeneralStreamPaths() {
    return gGeneralStreamPaths.load(std::memory_order_relaxed);
}

size_t CommandProcessor::Execute(const uint8_t* data, size_t size) {
    size_t position = 0;
    while (position < size) {
        size_t used = ExecuteOne(data + position, size - position, false);
        if (used == 0) {
            break;
        }
        position += used;
    }
    Finish();
    return position;
}

size_t CommandProcessor::ExecuteList(const uint8_t* data, size_t size) {
    size_t position = 0;
    while (position < size) {
        size_t used = ExecuteOne(data + position, size - position, true);
        if (used == 0) {
            break;  // a truncated command ends the list
        }
        position += used;
    }
    return position;
}

size_t CommandProcessor::ExecuteOne(const uint8_t* data, size_t size, bool inList) {
    ByteReader in(data, size);
    uint8_t opcode = in.u8();
    size_t used = 0;
    const bool primitive = (opcode & 0xC0) == 0x80 && (opcode & kOpPrimitiveMask) != 0x88;
    if (!primitive && opcode != kOpNop && opcode != kOpInvalidateVertexCache) {
        // The commands that may write what the next draw takes say so
        // themselves (NoteXfWrite, NoteBpWrite).
        renderer_.CommandRan();
    }
    switch (opcode) {
        case kOpNop:
        case kOpInvalidateVertexCache:
            used = 1;
            break;
        case kOpLoadCp: {
            if (!in.has(5))
                return 0;
            uint8_t address = in.u8();
            WriteCpRegister(state_, address, in.u32());
            used = 6;
            break;
        }
        case kOpLoadXf: {
            if (!in.has(4))
                return 0;
            uint32_t count = uint32_t{in.u16()} + 1;
            uint16_t address = in.u16();
            if (!in.has(size_t{count} * 4))
                return 0;
            used = 5 + size_t{count} * 4;
            if (uint32_t{address} + count <= kXfMemoryEnd && !GeneralStreamPaths()) {
                // Matrices and lights: words of XF memory, which no draw
                // state takes (NoteXfWrite), stored as they come.
                LoadXfMemory(address, data + 5, count);
                break;
            }
            for (uint32_t i = 0; i < count; ++i) {
                const uint16_t at = static_cast<uint16_t>(address + i);
                WriteXf(state_, at, in.u32());
                NoteXfWrite(at);
            }
            break;
        }
        case kOpLoadIndexA:
        case kOpLoadIndexB:
        case kOpLoadIndexC:
        case kOpLoadIndexD: {
            if (!in.has(4))
                return 0;
            uint32_t index = in.u16();
            uint32_t word = in.u16();
            LoadIndexed(12u + ((opcode - kOpLoadIndexA) >> 3), index, word);
            used = 5;
            break;
        }
        case kOpCallList: {
            if (!in.has(8))
                return 0;
            uint32_t address = in.u32();
            uint32_t listSize = in.u32();
            used = 9;
            // Lists do not call lists: the hardware does not support it.
            if (!inList) {
                MemorySpan span = memory_.Resolve32(address);
                if (listSize > span.size) {
                    memory_.NoteShortRead("display list");
                }
                if (span.valid()) {
                    size_t bounded = listSize < span.size ? listSize : span.size;
                    ExecuteList(span.data, bounded);
                }
            }
            break;
        }
        case kOpLoadBp: {
            if (!in.has(4))
                return 0;
            uint32_t word = in.u32();
            NoteBpWrite(static_cast<uint8_t>(word >> 24), word & 0xFFFFFF);
            HandleBp(static_cast<uint8_t>(word >> 24), word & 0xFFFFFF);
            used = 5;
            break;
        }
        default:
            if (primitive) {
                if (!DrawPrimitive(opcode, data, size, used))
                    return 0;
            } else {
                used = 1;  // unknown opcodes are skipped byte by byte
            }
            break;
    }
    cycles_ += used * GpuCost::kPerByte;
    return used;
}

void CommandProcessor::LoadIndexed(uint32_t array, uint32_t index, uint32_t word) {
    uint32_t count = (word >> 12) + 1;
    uint32_t address = word & 0xFFF;
    const ArrayBinding& binding = state_.arrays[array & 15];
    MemorySpan span = memory_.Resolve32(binding.base);
    uint64_t offset = uint64_t{index} * binding.stride;
    if (address + count <= kXfMemoryEnd && span.valid() && offset + 4 * count <= span.size &&
        !GeneralStreamPaths()) {
        // The usual load: the whole matrix inside its array, into XF
        // memory (no register a draw takes, NoteXfWrite), its floats copied
        // as they lie.
        std::memcpy(&state_.xfMemory[address], span.data + offset, size_t{count} * 4);
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t value = 0;
        // Matrix arrays hold host-order floats written by the CPU.
        if (span.valid() && offset + 4 * (i + 1) <= span.size) {
            std::memcpy(&value, span.data + offset + 4 * i, 4);
        } else {
            memory_.NoteShortRead("indexed matrix array");
        }
        const uint16_t at = static_cast<uint16_t>(address + i);
        WriteXf(state_, at, value);
        NoteXfWrite(at);
    }
}

void CommandProcessor::LoadXfMemory(uint16_t address, const uint8_t* words, uint32_t count) {
    float* out = &state_.xfMemory[address];
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t big;
        std::memcpy(&big, words + 4 * i, 4);
        out[i] = std::bit_cast<float>(__builtin_bswap32(big));
    }
}

void CommandProcessor::NoteXfWrite(uint16_t address) {
    // Of the transform unit's registers a draw takes only the count of
    // generated coordinates (which the BP's generation mode writes too).
    // Matrices, lights, the viewport and the rest are the vertex stage's.
    if (address == kXfNumTexGens || address == kXfNumColours) {
        bpKept_[kBpGenMode / 64] &= ~(uint64_t{1} << (kBpGenMode % 64));
        if (address == kXfNumTexGens) {
            renderer_.StateChanged();
        }
    }
}

void CommandProcessor::NoteBpWrite(uint8_t address, uint32_t value) {
    // A register written again with the value it holds leaves what it
    // decodes to as it was, once this processor has written it since the
    // state was last out of its hands (Finish, EndRun): no other register
    // decodes into the same fields but the generation mode, whose counts the
    // transform unit's registers write too (NoteXfWrite forgets it then). A
    // palette load reads memory, which may have changed, whatever its value.
    const uint64_t bit = uint64_t{1} << (address % 64);
    uint64_t& kept = bpKept_[address / 64];
    if ((kept & bit) != 0 && state_.bp[address] == value) {
        return;
    }
    renderer_.StateChanged();
    if (address != kBpTlutLoad) {
        kept |= bit;
    }
}

void CommandProcessor::HandleBp(uint8_t address, uint32_t value) {
    switch (WriteBpRegister(state_, address, value)) {
        case BpAction::Copy: {
            CopyCommand command = DecodeCopyCommand(value);
            renderer_.Finish();
            TakePixels();
            uint32_t written = ExecuteCopy(state_, efb_, memory_, command, DrawingPixels());
            uint64_t area = uint64_t{state_.copy.sourceWidth} * state_.copy.sourceHeight;
            cycles_ += written * GpuCost::kPerCopiedByte + (command.clear ? area / 4 : 0);
            // The copy may have written texture memory.
            renderer_.InvalidateTextures();
            break;
        }
        case BpAction::InvalidateTextures:
            renderer_.InvalidateTextures();
            break;
        case BpAction::LoadTlut: {
            uint32_t slot = Bits(value, 0, 4);
            uint32_t entries = Bits(value, 8, 9);
            Tlut& tlut = state_.tluts[slot];
            tlut.format = static_cast<uint8_t>(Bits(value, 4, 2));
            tlut.entries = static_cast<uint16_t>(entries > 256 ? 256 : entries);
            tlut.data.fill(0);
            MemorySpan span = memory_.Resolve24(state_.tlutSource);
            if (size_t{tlut.entries} * 2 > span.size) {
                memory_.NoteShortRead("palette");
            }
            for (uint32_t i = 0; span.valid() && i < tlut.entries && 2 * i + 1 < span.size; ++i) {
                tlut.data[i] = static_cast<uint16_t>(span.data[2 * i] << 8 | span.data[2 * i + 1]);
            }
            cycles_ += tlut.entries;
            break;
        }
        case BpAction::Token:
            CountPixels();
            if (sink_.token)
                sink_.token(state_.token, false, cycles_);
            break;
        case BpAction::TokenInterrupt:
            CountPixels();
            if (sink_.token)
                sink_.token(state_.token, true, cycles_);
            break;
        case BpAction::DrawDone:
            CountPixels();
            if (sink_.drawDone)
                sink_.drawDone(cycles_);
            break;
        default:
            break;
    }
}

bool CommandProcessor::DrawPrimitive(uint8_t opcode, const uint8_t* data, size_t size,
                                     size_t& used) {
    ByteReader in(data, size);
    in.u8();
    if (!in.has(2))
        return false;
    uint32_t count = in.u16();
    uint32_t format = opcode & 7;
    // The stride and the plan from one look at the kept layout (the
    // general form looks twice).
    const bool general = GeneralStreamPaths();
    uint32_t stride = 0;
    VertexPlan* plan = nullptr;
    if (general) {
        stride = VertexStride(state_, format);
    } else {
        plan = KeptVertexPlan(state_, format, stride);
    }
    if (!in.has(size_t{count} * stride))
        return false;
    used = 3 + size_t{count} * stride;
    // A vertex without a position has no place on screen: the processor
    // needs one in every vertex. Such a primitive draws nothing, however many
    // vertices it claims (a three-byte command could otherwise ask for
    // 65,535 of them).
    if (state_.vcd.position == 0) {
        return true;
    }
    // Nor does a primitive of no vertices: it costs its command and leaves
    // the vertex buffer and the renderer's draw state as they were.
    if (count == 0) {
        return true;
    }

    // The processor's own buffer, kept from one primitive to the next. The
    // vertices are all there (checked above): they are read where they lie.
    std::vector<ClipVertex>& vertices = vertices_;
    if (general) {
        LoadTransformedVertices(state_, memory_, format, stride, count, data + in.position(),
                                in.remaining(), vertices);
    } else {
        LoadTransformedVertices(state_, memory_, plan, format, stride, count, data + in.position(),
                                in.remaining(), vertices, &resolvedArrays_);
    }
    cycles_ += uint64_t{count} * GpuCost::kPerVertex;

    Renderer& renderer = renderer_;
    renderer.BeginDraw();
    switch (opcode & kOpPrimitiveMask) {
        case 0x80:
            renderer.DrawTriangles(Renderer::TriangleOrder::Quads, vertices.data(), count);
            break;
        case 0x90:
            renderer.DrawTriangles(Renderer::TriangleOrder::List, vertices.data(), count);
            break;
        case 0x98:
            renderer.DrawTriangles(Renderer::TriangleOrder::Strip, vertices.data(), count);
            break;
        case 0xA0:
            renderer.DrawTriangles(Renderer::TriangleOrder::Fan, vertices.data(), count);
            break;
        case 0xA8:
            for (uint32_t i = 0; i + 1 < count; i += 2) {
                renderer.DrawLine(vertices[i], vertices[i + 1]);
            }
            break;
        case 0xB0:
            for (uint32_t i = 1; i < count; ++i) {
                renderer.DrawLine(vertices[i - 1], vertices[i]);
            }
            break;
        case 0xB8:
            for (uint32_t i = 0; i < count; ++i) {
                renderer.DrawPoint(vertices[i]);
            }
            break;
        default:
            break;
    }
    TakePixels();
    return true;
}

}  // namespace gx
