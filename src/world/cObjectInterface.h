#pragma once

// The services every world object node calls: script hooks, the world, the
// spatial hash, occlusion by vis curtains and the indicator beam. The
// renderer, the occlusion manager, the world and the game module reach the
// nodes through the small seams below, which the game fills in as it loads
// (and the tests fill with recorders).

#include <cstdint>

#include "core/math/ARGBColour.h"
#include "core/math/BoundBox.h"
#include "core/math/Matrix4.h"

#include "world/world_format.h"

struct tInstanceRecord;
struct tMaterialBlockRecord;
struct tModelRecord;
struct tCollideInfo;
struct tIntersectInfo;
class cBeing;
class cVKNash;

// Updates per second of the application manager's fixed step.
constexpr float kObjectUpdateRate = 60.0f;

// One occluder of the occlusion manager: a front plane and four side planes
// (a, b, c, d) whose positive side faces away from the camera's view of it.
struct tVisCurtain {
    t4Vector m_front;
    t4Vector m_sides[4];
};

// The occlusion manager's active curtains.
class iActiveCurtains {
public:
    virtual ~iActiveCurtains() = default;
    virtual uint32_t activeMask() const = 0;
    virtual int32_t curtainCount() const = 0;
    virtual const tVisCurtain& curtain(int32_t index) const = 0;
};

// The world object's side of the nodes.
class iObjectWorld {
public:
    virtual ~iObjectWorld() = default;
    virtual void freeCustomInstance(tInstanceRecord* instance) = 0;
    // The resolved model of an instance, or null.
    virtual const tModelRecord* findModel(tResourceID model) = 0;
    // The end of the first segment of a tracked spline, when its hull is
    // loaded; false when the record is not there.
    virtual bool splineEndPoint(tResourceID spline, t4Vector& end) = 0;
};

// The draw state of the indicator beam, as the renderer's state stack takes it.
struct tObjectDrawState {
    bool m_depthWrite = true;
    int32_t m_blendMode = 0;
    int32_t m_sortClass = 0;
    int32_t m_sortKey = 0;
    int32_t m_layer = 0;
    int32_t m_textureSlot0Effect = -1;  // an effect slot, -1 none
};

struct tIndicatorVertex {
    float m_position[3];
    uint8_t m_colour[4];  // alpha, red, green, blue
    float m_uvw[3];
};

// The renderer calls the nodes make.
class iObjectRenderer {
public:
    virtual ~iObjectRenderer() = default;
    // 1 when the box lies wholly outside the view volume.
    virtual int32_t ClipBoundBox(const tBoundBox& box, const t4Matrix& netMatrix) = 0;
    virtual const t4Matrix& GetNetMatrix() = 0;
    virtual const t4Matrix& GetView() = 0;
    virtual void RenderModel(const tInstanceRecord* instance, const tMaterialBlockRecord* materials,
                             const t4Matrix& transform, float alpha, const t4Matrix* partMatrices,
                             const t4Matrix* textureMatrix, int32_t flags) = 0;
    virtual void PushDrawState(const tObjectDrawState& state) = 0;
    virtual void PopDrawState() = 0;
    virtual void RenderTriStrip(int32_t count, const tIndicatorVertex* vertices, bool first,
                                bool second) = 0;
};

// A being's AI index, answered by the characters.
class iBeingIndex {
public:
    virtual ~iBeingIndex() = default;
    virtual int32_t getAIIndex(cBeing* being) = 0;
};

// The scripts of world objects. Nothing runs object scripts yet: without
// this seam every event goes unanswered (no script takes an expiry or a
// lost focus over). A script may delete or replace the node that raised it.
class iObjectScripts {
public:
    virtual ~iObjectScripts() = default;
    virtual void collide(const tCollideInfo* collide, const tIntersectInfo* intersect,
                         cBeing* being) = 0;
    // True when the script took the event over.
    virtual bool expire(tInstanceRecord* instance) = 0;
    virtual bool loseFocus(tInstanceRecord* instance) = 0;
    virtual void frameUpdate(tInstanceRecord* instance, float frameBefore, float frameAfter) = 0;
};

// Who answers the nodes' service calls; each seam may be null (nothing
// there yet), and the services then answer as an empty game would.
struct tObjectServices {
    iObjectWorld* m_world = nullptr;
    cVKNash* m_nash = nullptr;  // the current game module's hash
    const iActiveCurtains* m_curtains = nullptr;
    iObjectRenderer* m_renderer = nullptr;
    iBeingIndex* m_beings = nullptr;
    const int32_t* m_aiTick = nullptr;  // the population's AI tick
    iObjectScripts* m_scripts = nullptr;
};

tObjectServices& ObjectServices();

// The effect slot of the beam texture.
constexpr int32_t kBeamEffectSlot = 13;

class cObjectInterface {
public:
    static void runCollideScript(const tCollideInfo* collide, const tIntersectInfo* intersect,
                                 cBeing* being);
    // False: no script took the event over.
    static bool runExpireScript(tInstanceRecord* instance);
    static bool runOnLoseFocusScript(tInstanceRecord* instance);
    static void runFrameUpdateScript(tInstanceRecord* instance, float frameBefore,
                                     float frameAfter);
    // -1 when no characters answer.
    static int32_t getAIIndex(cBeing* being);
    static iObjectWorld* getWorld();
    static cVKNash* getNash();
    static void freeCustomInstance(tInstanceRecord* instance);
    // Sphere = (x, y, z, radius).
    static bool isSphereOccluded(const t4Vector& sphere);
    static void renderObjectIndicator(const t4Vector& position, float height, float fade,
                                      float halfWidth, tARGB colour, const float& u,
                                      const float& v);
};
