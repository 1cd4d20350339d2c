#include "painter_dump.h"

#include <bit>

#include "core/files/ByteOrder.h"
#include "world/painter/cWorldPainterMan.h"

namespace worldgen {

namespace {

void PrintRegionIndex(std::FILE* out, uint32_t region) {
    if (region == kWPNone) {
        std::fprintf(out, "no region\n");
    } else {
        std::fprintf(out, "region %u\n", region);
    }
}

// Walks as the look-up does, to the same depth, so a node the game never
// reaches is not printed either. A tree reaches each node once; an image
// whose nodes share children would print without end, so the walk stops
// after as many nodes as the array holds.
void PrintNode(std::FILE* out, const cQuadTree& tree, uint32_t node, double x0, double y0,
               double x1, double y1, int level, uint32_t& printed) {
    if (printed++ >= tree.m_nodeCount) {
        if (printed == tree.m_nodeCount + 1) {
            std::fprintf(out, "%*snodes are shared: the rest is not printed\n", 6 + 2 * level, "");
        }
        return;
    }
    std::fprintf(out, "%*snode %u (%g, %g)-(%g, %g) ", 6 + 2 * level, "", node, x0, y0, x1, y1);
    if (!tree.isInternal(node)) {
        PrintRegionIndex(out, tree.leafRegion(static_cast<int32_t>(node)));
        return;
    }
    if (level >= kWPMaxTreeLevels) {
        std::fprintf(out, "split past the last level: no region\n");
        return;
    }
    std::fprintf(out, "split\n");
    const double mx = (x0 + x1) / 2;
    const double my = (y0 + y1) / 2;
    PrintNode(out, tree, tree.child(node, 0), x0, y0, mx, my, level + 1, printed);
    PrintNode(out, tree, tree.child(node, 1), x0, my, mx, y1, level + 1, printed);
    PrintNode(out, tree, tree.child(node, 2), mx, y0, x1, my, level + 1, printed);
    PrintNode(out, tree, tree.child(node, 3), mx, my, x1, y1, level + 1, printed);
}

void PrintParameters(std::FILE* out, const tWPRegion& region) {
    const tWPParamTable table = WPParams(region.type);
    const uint8_t* bytes = region.payload.bytes;
    for (uint32_t i = 0; i < table.count; ++i) {
        const tWPParamDesc& d = table.params[i].desc;
        const uint8_t* at = bytes + d.offset;
        std::fprintf(out, "        %s ", table.params[i].name);
        if (d.kind == tWPParamDesc::kF) {
            std::fprintf(out, "%g\n", std::bit_cast<float>(JX::Endian::big_get(at, 4)));
        } else if (d.kind == tWPParamDesc::kI) {
            std::fprintf(out, "%d\n", static_cast<int32_t>(JX::Endian::big_get(at, 4)));
        } else {
            std::fprintf(out, "%08x %08x %08x %08x\n", JX::Endian::big_get(at, 4),
                         JX::Endian::big_get(at + 4, 4), JX::Endian::big_get(at + 8, 4),
                         JX::Endian::big_get(at + 12, 4));
        }
    }
}

}  // namespace

void PrintPainterImage(std::FILE* out, const uint8_t* data, uint32_t size, uint32_t hull) {
    // Decoded as the game decodes it, so the dump shows what queries see.
    cWorldPainterHull painter;
    painter.reset();
    painter.m_hullId = static_cast<uint16_t>(hull);
    const tWPHeader header{data, size};
    painter.load(hull, &header);
    if (!painter.hasImage()) {
        std::fprintf(out, ": ignored by the game (see the line on stderr)\n");
        return;
    }
    std::fprintf(out, ": version %u, %d layer slots\n", kWPImageVersion, painter.layerCount());
    for (int32_t slot = 0; slot < painter.layerCount(); ++slot) {
        const cWorldPainterLayer* layer = painter.layer(static_cast<uint32_t>(slot));
        if (layer == nullptr) {
            continue;
        }
        const cQuadTree& tree = layer->m_tree;
        const char* slotName = WPRegionTypeName(static_cast<uint32_t>(slot));
        const double side = 32768.0 / static_cast<double>(tree.m_scale);
        std::fprintf(out, "    layer %d (%s): scale %g origin (%g, %g), %g units a side, outside: ",
                     slot, slotName != nullptr ? slotName : "no type", tree.m_scale, tree.m_originX,
                     tree.m_originY, side);
        PrintRegionIndex(out, tree.m_outsideRegion);
        uint32_t printed = 0;
        PrintNode(out, tree, tree.m_root, tree.m_originX, tree.m_originY, tree.m_originX + side,
                  tree.m_originY + side, 0, printed);
        std::fprintf(out, "      %u nodes\n",
                     printed < tree.m_nodeCount ? printed : tree.m_nodeCount);
        for (size_t i = 0; i < layer->m_regions.size(); ++i) {
            const tWPRegion& region = layer->m_regions[i];
            const char* typeName = WPRegionTypeName(region.type);
            std::fprintf(out, "      region %zu: %s", i,
                         typeName != nullptr ? typeName : "no type");
            if (!region.hasPayload) {
                std::fprintf(out, ", no parameters\n");
                continue;
            }
            std::fprintf(out, ", blend value %g\n", region.payload.blendValue());
            if (typeName != nullptr) {
                PrintParameters(out, region);
            }
        }
    }
}

}  // namespace worldgen
