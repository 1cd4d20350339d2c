/*
 * Appends numbers, strings and raw bytes to one vector and turns world source text into the
 * writer's files. The appending calls return the builder, so a file can be written as one chain,
 * and the numbers all go through put, high byte first. set32 and setf instead write over bytes
 * that are already there, for a value known only after later parts are added.
 */
#pragma once

// Small builders of world files for the tests: big-endian words into a
// growing byte vector, and the writer's files of a world source.

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/files/ByteOrder.h"
#include "world_source.h"
#include "world_writer.h"

namespace worldtest {

class Bytes {
public:
    Bytes& u32(uint32_t v) {
        put(v, 4);
        return *this;
    }
    Bytes& u16(uint32_t v) {
        put(v, 2);
        return *this;
    }
    Bytes& u8(uint32_t v) {
        put(v, 1);
        return *this;
    }
    Bytes& f32(float v) { return u32(std::bit_cast<uint32_t>(v)); }
    Bytes& u64(uint64_t v) {
        put(v, 8);
        return *this;
    }
    // The text is closed by one zero byte: "ab" adds three bytes.
    Bytes& text(const std::string& s) {
        m_data.insert(m_data.end(), s.begin(), s.end());
        m_data.push_back(0);
        return *this;
    }
    Bytes& zeros(size_t n) {
        m_data.resize(m_data.size() + n, 0);
        return *this;
    }
    Bytes& bytes(const std::vector<uint8_t>& b) {
        m_data.insert(m_data.end(), b.begin(), b.end());
        return *this;
    }
    // Needs four bytes already present from at onwards; nothing is grown or checked here.
    void set32(size_t at, uint32_t v) { JX::Endian::big_put(&m_data[at], v, 4); }
    void setf(size_t at, float v) { set32(at, std::bit_cast<uint32_t>(v)); }
    size_t size() const { return m_data.size(); }
    const std::vector<uint8_t>& data() const { return m_data; }
    std::vector<uint8_t>& data() { return m_data; }

private:
    void put(uint64_t v, long width) {
        // The old size is where the value starts: with 3 bytes held and width 4, bytes 3 to 6 are
        // written.
        const size_t at = m_data.size();
        m_data.resize(at + static_cast<size_t>(width));
        JX::Endian::big_put(&m_data[at], v, width);
    }
    std::vector<uint8_t> m_data;
};

// The four files the writer makes of a world source (default options).
inline worldgen::WorldFiles BuildFromSource(const char* text) {
    worldgen::WorldSource source;
    std::string error;
    EXPECT_TRUE(worldgen::ParseWorldSource(text, source, &error)) << error;
    worldgen::WorldFiles files;
    EXPECT_TRUE(worldgen::BuildWorldFiles(source, {}, files, &error)) << error;
    return files;
}

}  // namespace worldtest
