#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/vex/vex_runtime_fixture.h"
#include "ui/vex/JXStringC.h"
#include "ui/vex/VexNativeHash.h"
#include "ui/vex/VexScalars.h"

namespace {

// Probes that miss a table without looking at a slot must miss only keys
// the table does not hold: names that share a stored key's hash bucket,
// other spellings, and keys through emptying, removal and growth.
TEST(VexMemberProbeTest, ProbesThatSkipTheSlotsAgreeWithFullLookups) {
    support::VexTestRuntime runtime;
    const uint16_t storedHash = JXStringC::CalculateHashValue("speed");
    // Names in the stored key's bucket (same low six bits), and names in
    // other buckets.
    const std::vector<std::string> sameBucket =
        support::NamesWithHash(uint16_t(storedHash & 63u), 63u, 12);
    const std::vector<std::string> otherBucket =
        support::NamesWithHash(uint16_t((storedHash + 1u) & 63u), 63u, 12);
    ASSERT_EQ(sameBucket.size(), 12u);
    ASSERT_EQ(otherBucket.size(), 12u);

    VexNativeHash table(4);
    JXStringC speed("speed");
    VexValue* value = VexInteger::Create(3);
    table.Set(&speed, value);

    auto expectOnly = [&](const std::vector<std::string>& held, const char* step) {
        std::vector<std::string> probes = sameBucket;
        probes.insert(probes.end(), otherBucket.begin(), otherBucket.end());
        probes.push_back("speed");
        probes.push_back("SPEED");
        for (const std::string& name : probes) {
            JXStringC key(name.c_str());
            bool isHeld = false;
            for (const std::string& h : held) {
                isHeld = isHeld || JXStringC(h.c_str()).EqualNoCase(key);
            }
            int32_t slot = -1;
            VexValue* found = table.LookupAt(&key, slot);
            EXPECT_EQ(found != nullptr, isHeld) << step << ": " << name;
            EXPECT_EQ(table.FindSlot(&key) >= 0, isHeld) << step << ": " << name;
            if (table.SurelyLacks(&key)) {
                EXPECT_FALSE(isHeld) << step << ": " << name << " is held yet surely lacking";
            }
        }
    };
    expectOnly({"speed"}, "one key");
    // Every other key in the stored key's bucket misses all the same; a
    // name from another bucket is known absent without a probe.
    JXStringC other(otherBucket[0].c_str());
    EXPECT_FALSE(table.SurelyLacks(&other)) << "nothing is sure before the name's hash is known";
    other.UpdateHashValue();
    EXPECT_TRUE(table.SurelyLacks(&other));

    table.ClearKeepingSlots();
    expectOnly({}, "emptied");
    JXStringC shared(sameBucket[0].c_str());
    shared.UpdateHashValue();
    EXPECT_TRUE(table.SurelyLacks(&shared)) << "emptying forgets the stored hashes";

    table.Set(&shared, value);
    expectOnly({sameBucket[0]}, "a bucket neighbour stored");
    table.Set(&shared, nullptr);
    expectOnly({}, "removed");

    // Growth moves every key; each is still found.
    std::vector<std::string> held;
    for (const std::string& name : otherBucket) {
        JXStringC key(name.c_str());
        table.Set(&key, value);
        held.push_back(name);
    }
    table.Set(&speed, value);
    held.push_back("speed");
    EXPECT_GT(table.GetCapacity(), 4);
    expectOnly(held, "grown");
    table.DestroyGCPointers();
}

}  // namespace
