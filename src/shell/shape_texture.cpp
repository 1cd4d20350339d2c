/*
 * Turns the first entry of a shape file into a texture and returns its id, or -1 on failure. The
 * file's buffer lives only for the length of the call.
 */
#include "shell/shape_texture.h"

#include <cstdint>

#include "core/files/VKFileSystem.h"
#include "render/ngc_graphics_man.h"
#include "render/shape/Shape.h"
#include "render/shape/ShapeFile.h"
#include "rvl/hostreport.h"

int LoadShapeTexture(const char* file, const char* name, const qz::core::Big* archive,
                     int loadFlags, int memType) {
    if (TheGraphicsMan == nullptr) {
        return -1;
    }
    void* buffer = nullptr;
    uint32_t size = 0;
    if (!FileLoad_Uncompress(&buffer, file, &size, archive, loadFlags) || buffer == nullptr) {
        HOSTReportProblem("%s is not on the disc; its screen draws without the picture", file);
        return -1;
    }
    int id = -1;
    const KilnShape::ShapeFile shapes(buffer, static_cast<int>(size));
    // The size is tested first, since one above INT32_MAX does not survive the cast to int.
    if (size <= INT32_MAX && shapes.GetEntryCount() > 0) {
        int offset = 0;
        int length = 0;
        const char* entryName = nullptr;
        shapes.GetEntry(0, offset, length, entryName);
        const KilnShape::Shape shape =
            KilnShape::Shape::InImage(static_cast<const unsigned char*>(buffer) + offset, length);
        // The memory type is a setting of the graphics manager, so the previous one is put back
        // for later textures.
        const int previous = memType != 0 ? TheGraphicsMan->SetTextureMemType(memType) : 0;
        id = TheGraphicsMan->AddTexture(&shape, name, static_cast<eGMTexLockType>(0), true, -1);
        if (memType != 0) {
            TheGraphicsMan->SetTextureMemType(previous);
        }
    }
    if (id == -1) {
        HOSTReportProblem("%s holds no picture; its screen draws without it", file);
    }
    // The shape was built over this buffer, so it is freed only after AddTexture, also when no
    // texture came out.
    delete[] static_cast<uint8_t*>(buffer);
    return id;
}
