// Keyframe images and the list that owns keyframes.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "audio/game/cKeyframeList.h"
#include "core/files/ByteOrder.h"
#include "support/engine/engine_machine.h"

namespace {

// Packs each value as four big-endian bytes in the order given, so Words({9, 0xA}) gives 00 00 00
// 09 00 00 00 0A. The images in these tests are built from whole words this way, which makes a
// file position of 4 mean one word read.
std::vector<uint8_t> Words(std::initializer_list<uint32_t> words) {
    std::vector<uint8_t> out(words.size() * 4);
    size_t at = 0;
    for (uint32_t word : words) {
        JX::Endian::big_put(out.data() + at, word, 4);
        at += 4;
    }
    return out;
}

TEST(Keyframes, DanceMoveKeepsTheThirdFieldFirst) {
    EXPECT_EQ(support::RunWithEngineHeap([] {
                  // Two keyframes back to back: type 9 with four words after it, then type 4 with
                  // two. The checks below fix the field order of type 9: the words after the type
                  // are base, third, first and second.
                  const std::vector<uint8_t> image = Words({9, 0xA, 0xB, 0xC, 0xD, 4, 7, 8});
                  cDVDFile file(image.data(), image.size());
                  cKeyframeDeserializer reader(&file);
                  cKeyframe* keyframe = nullptr;
                  ASSERT_EQ(reader.readKeyframe(&keyframe), 0);
                  ASSERT_NE(keyframe, nullptr);
                  ASSERT_EQ(keyframe->getTypeID(), 9u);
                  auto* move = static_cast<cDanceMoveKeyframe*>(keyframe);
                  EXPECT_EQ(move->mBase, 0xAu);
                  EXPECT_EQ(move->mFirst, 0xCu);
                  EXPECT_EQ(move->mSecond, 0xDu);
                  EXPECT_EQ(move->mThird, 0xBu);
                  cKeyframe* word = nullptr;
                  // Reads on from byte 20, just past the five words of the first keyframe, so a
                  // wrong size for type 9 would show up here as a wrong type.
                  ASSERT_EQ(reader.readKeyframe(&word), 0);
                  EXPECT_EQ(word->getTypeID(), 4u);
                  EXPECT_EQ(static_cast<cMiniGameKeyframe*>(word)->mMiniGame, 8u);
                  cKeyframeList list;
                  // The list takes over both keyframes, which is why nothing here deletes them.
                  EXPECT_TRUE(list.Add(keyframe));
                  EXPECT_TRUE(list.Add(word));
                  EXPECT_EQ(list.GetCount(), 2);
                  EXPECT_EQ(list.GetHead()->mpNext->mpKeyframe, word);
                  list.Reset();
                  EXPECT_EQ(list.GetCount(), 0);
                  EXPECT_EQ(list.GetHead(), nullptr);
                  // Resetting an already empty list must do nothing, so callers may reset without
                  // checking the count.
                  list.Reset();
                  EXPECT_EQ(list.GetCount(), 0);
              }),
              0);
}

TEST(Keyframes, UnknownTypesAndTruncatedImages) {
    EXPECT_EQ(support::RunWithEngineHeap([] {
                  struct Case {
                      std::vector<uint8_t> image;
                      int result;
                      size_t position;
                  };
                  // An unknown type costs only its type word, so the position is 4. Type 9 with
                  // two words left has used all 12 bytes when it fails, while two bytes cannot
                  // make up a type word and nothing is consumed.
                  const Case cases[] = {
                      {Words({5, 1, 2}), cKeyframeDeserializer::kUnknownType, 4},
                      {Words({9, 1, 2}), cKeyframeDeserializer::kTruncated, 12},
                      {{0, 0}, cKeyframeDeserializer::kTruncated, 0},
                      {Words({10, 1, 2}), 0, 12},
                  };
                  for (const Case& c : cases) {
                      cDVDFile file(c.image.data(), c.image.size());
                      cKeyframeDeserializer reader(&file);
                      // Starts as a non-null pointer so that the check below proves the reader
                      // writes null on failure.
                      cKeyframe* keyframe = reinterpret_cast<cKeyframe*>(&file);
                      EXPECT_EQ(reader.readKeyframe(&keyframe), c.result);
                      EXPECT_EQ(keyframe == nullptr, c.result != 0);
                      EXPECT_EQ(file.GetPosition(), c.position);
                      // No list owns this keyframe. On the failing cases the pointer is null and
                      // the delete does nothing.
                      delete keyframe;
                  }
              }),
              0);
}

}  // namespace
