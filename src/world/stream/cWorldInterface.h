#pragma once

// The world's reach into the game around it: the texture registry, the
// occlusion and light-group managers, the load indicator, the characters'
// overlap lists, and the disc. Each is a small seam the owner installs when it
// is built; while a seam is empty the world goes on as in a game without that
// owner (no textures registered, no curtains, no indicator drawn).

#include <cstdint>
#include <vector>

// One hull's chunk run coming off the disc: the stream reader polls it.
class iWorldStreamSource {
public:
    struct Chunk {
        const uint8_t* data = nullptr;
        uint32_t size = 0;
    };
    virtual ~iWorldStreamSource() = default;
    // Queues FILE from OFFSET on, cut into chunks by the world's chunk parser
    // up to the end chunk. The request id, or 0 when refused.
    virtual int queue(const char* file, uint32_t offset) = 0;
    // The next complete chunk, now taken; false when none is ready.
    virtual bool getChunk(Chunk& chunk) = 0;
    virtual void releaseChunk() = 0;
    // Idle with nothing left to take.
    virtual bool isEndOfStream() = 0;
};

class iWorldFiles {
public:
    virtual ~iWorldFiles() = default;
    // A whole file; false when it cannot be read.
    virtual bool load(const char* path, std::vector<uint8_t>& out) = 0;
    // A chunked reader over the ring; null when it cannot be made.
    virtual iWorldStreamSource* openStream(uint8_t* ring, uint32_t ringSize) = 0;
};

class iWorldTextures {
public:
    virtual ~iWorldTextures() = default;
    // Registers a texture-library shape under ID (-1: a free id is chosen);
    // the id given, or -1 when refused.
    virtual int addTexture(const uint8_t* shape, uint32_t size, const char* name, int id) = 0;
    virtual void removeTexture(int id) = 0;
};

class iWorldOcclusion {
public:
    virtual ~iWorldOcclusion() = default;
    virtual void addVisCurtain(const uint8_t* record, uint32_t size) = 0;
    virtual void removeVisCurtain(const uint8_t* record) = 0;
};

class iWorldGroupControls {
public:
    virtual ~iWorldGroupControls() = default;
    virtual void addGroupControl(const uint8_t* record, uint32_t size) = 0;
    virtual void removeGroupControl(const uint8_t* record) = 0;
};

class iWorldLoadIndicator {
public:
    virtual ~iWorldLoadIndicator() = default;
    virtual void activate(int state) = 0;
    virtual void deactivate(int state) = 0;
    virtual void render(int view) = 0;
};

// The characters: their overlap lists drop a hull that unloads.
class iWorldPopulation {
public:
    virtual ~iWorldPopulation() = default;
    virtual void purgeHull(unsigned int hull) = 0;
};

struct tWorldServices {
    iWorldFiles* m_files = nullptr;  // null: the disc through the engine's file system
    iWorldTextures* m_textures = nullptr;
    iWorldOcclusion* m_occlusion = nullptr;
    iWorldGroupControls* m_groupControls = nullptr;
    iWorldLoadIndicator* m_indicator = nullptr;
    iWorldPopulation* m_population = nullptr;
};

class cWorldInterface {
public:
    static tWorldServices& services();
    static iWorldOcclusion* getOcclusionMan() { return services().m_occlusion; }
    static iWorldGroupControls* getGroupControlMan() { return services().m_groupControls; }
    // The installed files, or the disc.
    static iWorldFiles& files();
};

// The chunked reader over the engine's file system (the default files).
iWorldStreamSource* CreateDiscStreamSource(uint8_t* ring, uint32_t ringSize);
