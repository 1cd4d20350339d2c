#include "support/vex/vex_movies.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "ui/vex/VexAllocateStringParameters.h"
#include "ui/vex/VexFile.h"
#include "ui/vex/VexUserFunctions.h"

namespace support {

namespace {

VexRecordingHost* gHost = nullptr;
// A distinct handle per call, never dereferenced.
uintptr_t gNextHandle = 0x1000;

void* Handle() {
    gNextHandle += 0x10;
    return reinterpret_cast<void*>(gNextHandle);
}

void Log(const std::string& line) {
    if (gHost != nullptr) {
        gHost->log.push_back(line);
    }
}

std::string Text(const char* format, double a) {
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), format, a);
    return buffer;
}

}  // namespace

VexRecordingHost* VexRecordingHost::Current() {
    return gHost;
}

VexRecordingHost::VexRecordingHost() {
    gHost = this;
    gVexFuncs.LoadAnimationFile = [](const char* name, VexSharedPtr<VexFile> file) {
        Log(std::string("LoadAnimationFile ") + name);
        gHost->requests.push_back(file.Get());
    };
    gVexFuncs.FreeAnimation = [](void*) { Log("FreeAnimation"); };
    gVexFuncs.FreeConstantTable = [](void*) { Log("FreeConstantTable"); };
    gVexFuncs.LoadAnimationCompleted = [](const char* movie, const char* target) {
        Log(std::string("LoadAnimationCompleted ") + movie + " " + target);
    };
    gVexFuncs.SetBackgroundColour = [](unsigned int colour) {
        Log(Text("SetBackgroundColour %.0f", colour));
    };
    gVexFuncs.LoadRenderingUnit = [](void*, int i) -> void* {
        Log("LoadRenderingUnit " + std::to_string(i));
        return Handle();
    };
    gVexFuncs.FreeRenderingUnit = [](void*) { Log("FreeRenderingUnit"); };
    gVexFuncs.LoadSound = [](void*, int i, const char*) -> void* {
        Log("LoadSound " + std::to_string(i));
        return Handle();
    };
    gVexFuncs.FreeSound = [](void*) { Log("FreeSound"); };
    gVexFuncs.StartSound = [](void*, const char*) { Log("StartSound"); };
    gVexFuncs.LoadTexture = [](void*, int i) -> void* {
        Log("LoadTexture " + std::to_string(i));
        return Handle();
    };
    gVexFuncs.FreeTexture = [](void*) { Log("FreeTexture"); };
    gVexFuncs.BindTexture = [](void*, int i, void*) { Log("BindTexture " + std::to_string(i)); };
    gVexFuncs.SetVertexMatrix = [](VexMatrix* m) {
        gHost->lastMatrix = *m;
        Log("SetVertexMatrix");
    };
    gVexFuncs.SetColourTransform = [](VexCXForm* cx) {
        gHost->lastCXForm = *cx;
        Log(Text("SetColourTransform a=%.4g", cx->multiplier[0]));
    };
    gVexFuncs.DrawRenderingUnit = [](void*, VexMaskRenderOperation) {
        char line[96];
        std::snprintf(line, sizeof(line), "DrawRenderingUnit at %g,%g scale %g",
                      double(gHost->lastMatrix.tx), double(gHost->lastMatrix.ty),
                      double(gHost->lastMatrix.a));
        Log(line);
    };
    gVexFuncs.AllocateString = [](VexAllocateStringParameters* p) -> void* {
        Log(std::string("AllocateString ") + (p->text != nullptr ? p->text : ""));
        delete gHost->lastRequest;
        gHost->lastRequest = new VexAllocateStringParameters(*p);
        p->bounds = gHost->layoutBounds;
        p->lineCount = gHost->layoutLines;
        p->textWidth = gHost->layoutBounds.right - gHost->layoutBounds.left;
        p->textHeight = gHost->layoutBounds.bottom - gHost->layoutBounds.top;
        return Handle();
    };
    gVexFuncs.DeallocateString = [](void*, unsigned int flags) {
        Log("DeallocateString " + std::to_string(flags));
    };
    gVexFuncs.DrawString = [](void*, VexMaskRenderOperation) { Log("DrawString"); };
}

VexRecordingHost::~VexRecordingHost() {
    delete lastRequest;
    gVexFuncs.LoadAnimationFile = nullptr;
    gVexFuncs.FreeAnimation = nullptr;
    gVexFuncs.FreeConstantTable = nullptr;
    gVexFuncs.LoadAnimationCompleted = nullptr;
    gVexFuncs.SetBackgroundColour = nullptr;
    gVexFuncs.LoadRenderingUnit = nullptr;
    gVexFuncs.FreeRenderingUnit = nullptr;
    gVexFuncs.LoadSound = nullptr;
    gVexFuncs.FreeSound = nullptr;
    gVexFuncs.StartSound = nullptr;
    gVexFuncs.LoadTexture = nullptr;
    gVexFuncs.FreeTexture = nullptr;
    gVexFuncs.BindTexture = nullptr;
    gVexFuncs.SetVertexMatrix = nullptr;
    gVexFuncs.SetColourTransform = nullptr;
    gVexFuncs.DrawRenderingUnit = nullptr;
    gVexFuncs.AllocateString = nullptr;
    gVexFuncs.DeallocateString = nullptr;
    gVexFuncs.DrawString = nullptr;
    gHost = nullptr;
}

int VexRecordingHost::Count(const std::string& prefix) const {
    int n = 0;
    for (const std::string& line : log) {
        n += line.rfind(prefix, 0) == 0 ? 1 : 0;
    }
    return n;
}

uint64_t HashBytes(const std::vector<uint8_t>& bytes) {
    uint64_t h = 1469598103934665603ull;
    for (uint8_t b : bytes) {
        h = (h ^ b) * 1099511628211ull;
    }
    return h;
}

vexmovie::Character RectangleShape(float left, float top, float right, float bottom,
                                   uint32_t colour) {
    vexmovie::Character shape;
    shape.kind = kVexCharacterShape;
    shape.bounds = {left, top, right, bottom};
    vexmovie::GeometryElement fill;
    fill.kind = 1;
    fill.colour = colour;
    fill.strips.push_back({left, top, right, top, left, bottom, right, bottom});
    shape.geometry.push_back(fill);
    return shape;
}

vexmovie::Movie MinimalMovie() {
    vexmovie::Movie movie;
    movie.characters.resize(kMinimalCharacterCount);
    movie.characters[0].kind = kVexCharacterMovie;
    movie.characters[kMinimalBackground] = RectangleShape(0, 0, 640, 480, 0xFF202040u);
    movie.characters[kMinimalButtonFace] = RectangleShape(0, 0, 100, 40, 0xFFC0C0C0u);
    movie.characters[kMinimalButtonHit] = RectangleShape(0, 0, 100, 40, 0xFF000000u);

    vexmovie::Character& button = movie.characters[kMinimalButton];
    button.kind = kVexCharacterButton;
    button.bounds = {0, 0, 100, 40};
    button.hitVertices = {0, 0, 100, 0, 0, 40, 100, 40};
    button.hitTriangles = {0, 1, 2, 1, 3, 2};
    button.records.push_back({1 | 2 | 4, kMinimalButtonFace, {}, {}});
    button.records.push_back({8, kMinimalButtonHit, {}, {}});
    button.conditions.push_back({0x08, "Push \"pressed\"\nTrace\nEnd"});

    vexmovie::Character& font = movie.characters[kMinimalFont];
    font.kind = kVexCharacterFont;
    font.name = "Normal";

    vexmovie::Character& title = movie.characters[kMinimalTitle];
    title.kind = kVexCharacterEditText;
    title.bounds = {0, 0, 200, 30};
    title.fontIndex = kMinimalFont;
    title.variable = "title";

    vexmovie::Character& sprite = movie.characters[kMinimalSprite];
    sprite.kind = kVexCharacterSprite;
    sprite.frames.resize(2);
    sprite.frames[1].controls.push_back({kVexControlAction, "Stop\nEnd", "", {}, 0});

    auto place = [](int32_t depth, int32_t character, const char* name) {
        vexmovie::Control control;
        control.type = kVexControlPlaceObject;
        control.place.flags =
            kVexPlaceHasCharacter | kVexPlaceHasMatrix | (name[0] != '\0' ? kVexPlaceHasName : 0u);
        control.place.depth = depth;
        control.place.character = character;
        control.place.name = name;
        return control;
    };
    std::vector<vexmovie::Frame>& frames = movie.characters[0].frames;
    frames.resize(3);
    frames[0].controls.push_back({kVexControlBackgroundColour, "", "", {}, 0x203040});
    frames[0].controls.push_back(place(1, kMinimalBackground, ""));
    frames[0].controls.push_back(place(2, kMinimalButton, "okButton"));
    frames[0].controls.push_back(place(3, kMinimalTitle, "titleField"));
    frames[0].controls.push_back(place(4, kMinimalSprite, "spinner"));
    frames[0].controls.push_back({kVexControlAction,
                                  "DefineDictionary \"Game\", \"ping\"\n"
                                  "Push 42, 1, pool:0\nGetVariable\nPush pool:1\nCallMethod\nPop\n"
                                  "End",
                                  "",
                                  {},
                                  0});
    frames[1].controls.push_back({kVexControlFrameLabel, "", "middle", {}, 0});
    frames[2].controls.push_back({kVexControlAction, "Stop\nEnd", "", {}, 0});
    return movie;
}

vexmovie::Images WriteMovie(const vexmovie::Movie& movie) {
    vexmovie::Images images;
    std::string error;
    EXPECT_TRUE(vexmovie::Write(movie, images, &error)) << error;
    return images;
}

}  // namespace support
