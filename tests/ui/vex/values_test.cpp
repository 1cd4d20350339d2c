/*
 * Checks how script values convert to integers, booleans, floats and text, and how their reference
 * counts decide when they are freed. New values wait on a release vector that ReleaseValues
 * empties at the end of a frame, so a test that wants to keep one takes a reference first.
 * Conversions depend partly on a global movie version, which the fixture resets after each test
 * along with giving each a fresh runtime. The last test covers writes that are passed on to the
 * host through a function slot.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/vex/vex_runtime_fixture.h"
#include "ui/vex/StringPool.h"
#include "ui/vex/VexGlobals.h"
#include "ui/vex/VexObject.h"
#include "ui/vex/VexScalars.h"
#include "ui/vex/VexUserFunctions.h"
#include "ui/vex/VexValueVector.h"

namespace {

class VexValueTest : public ::testing::Test {
protected:
    // The movie version is global and would leak into the next test. This runs before the runtime
    // member is destroyed.
    void TearDown() override { VexSetSwfVersion(0); }
    support::VexTestRuntime runtime;
};

std::string TextOf(const VexValue* value) {
    JXStringC text;
    value->toString(text);
    return text.c_str();
}

TEST_F(VexValueTest, ToInteger) {
    struct Case {
        VexValue* value;
        int32_t expected;
    };
    // Only a lowercase "0x" marks hexadecimal: "0X1F" stops at the X and yields 0, just as "12abc"
    // stops after 12. NaN becomes the smallest integer rather than 0. That bound is written as
    // -2147483647 - 1 because 2147483648 doesn't fit a 32-bit int.
    const Case cases[] = {
        {VexString::Create("0x1F"), 31},
        {VexString::Create("0X1F"), 0},
        {VexString::Create("12abc"), 12},
        {VexString::Create(""), 0},
        {VexString::Create("99999999999"), 2147483647},  // clamped, never wrapped
        {VexString::Create("-99999999999"), -2147483647 - 1},
        {VexFloat::Create(-2.7f), -2},
        {VexFloat::Create(NAN), -2147483647 - 1},
        {VexFloat::Create(3e9f), 2147483647},
        {VexFloat::Create(-3e9f), -2147483647 - 1},
        {VexBoolean::Create(true), 1},
        {VexInteger::Create(-5), -5},
        {gpUndefinedValue, 0},
        {VexCreateObject(), 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value->toInteger(), c.expected) << TextOf(c.value);
    }
}

TEST_F(VexValueTest, ToBoolFollowsTheMovieVersion) {
    VexValue* zeroText = VexString::Create("0.0");
    VexValue* hexText = VexString::Create("0x0");
    VexValue* emptyText = VexString::Create("");
    // Up to version 6 a string is judged by its numeric value, so "0.0" and "0x0" are false. From
    // version 7 any text that isn't empty is true. The same objects are tested under both, so the
    // version counts when converting, not when creating.
    VexSetSwfVersion(6);
    EXPECT_FALSE(zeroText->toBool());
    EXPECT_FALSE(hexText->toBool());
    EXPECT_FALSE(emptyText->toBool());
    VexSetSwfVersion(7);
    EXPECT_TRUE(zeroText->toBool());
    EXPECT_TRUE(hexText->toBool());
    EXPECT_FALSE(emptyText->toBool());

    EXPECT_TRUE(VexFloat::Create(NAN)->toBool());
    EXPECT_FALSE(VexFloat::Create(0.0f)->toBool());
    EXPECT_FALSE(gpUndefinedValue->toBool());
    EXPECT_TRUE(VexCreateObject()->toBool());
}

TEST_F(VexValueTest, ToStringAndToFloat) {
    // Whole floats print without a fraction; others get six decimals.
    EXPECT_EQ(TextOf(VexFloat::Create(3.0f)), "3");
    EXPECT_EQ(TextOf(VexFloat::Create(2.5f)), "2.500000");
    EXPECT_EQ(TextOf(VexFloat::Create(-0.125f)), "-0.125000");
    EXPECT_EQ(TextOf(VexInteger::Create(-42)), "-42");
    EXPECT_EQ(TextOf(VexBoolean::Create(true)), "true");
    EXPECT_EQ(TextOf(gpUndefinedValue), "");
    EXPECT_EQ(TextOf(VexCreateObject()), "[object Object]");
    EXPECT_EQ(TextOf(gpObjectPrototype), "[object (prototype)]");
    EXPECT_EQ(TextOf(gpExternValue), "[Extern]");

    EXPECT_EQ(VexCreateObject()->toFloat(), 1.0f);
    EXPECT_EQ(gpUndefinedValue->toFloat(), 0.0f);
    EXPECT_EQ(VexString::Create("1.5e2")->toFloat(), 150.0f);
    EXPECT_EQ(VexString::Create("1e999")->toFloat(), INFINITY) << "narrowed without overflow";
    EXPECT_EQ(Vex_atoff("  -2.25xyz"), -2.25f);

    char buffer[4];
    // The size includes the terminator, so a buffer of 4 takes three characters and the rest is
    // cut off.
    VexString::Create("abcdef")->toString(buffer, sizeof(buffer));
    EXPECT_STREQ(buffer, "abc");
}

TEST_F(VexValueTest, KindTestsNeedTheDefinedBit) {
    VexValue* text = VexString::Create("x");
    EXPECT_TRUE(text->isString());
    // The value keeps its kind, but without the defined bit every kind test must fail and it reads
    // as undefined.
    text->setIsDefined(false);
    EXPECT_FALSE(text->isString());
    EXPECT_TRUE(text->isUndefined());
    EXPECT_TRUE(gpUndefinedValue->isNone());
    EXPECT_TRUE(VexCreateObject()->CanCreateScriptObject());
    EXPECT_FALSE(VexInteger::Create(1)->CanCreateScriptObject());
}

TEST_F(VexValueTest, OverReleaseAndSaturatedCountsMakeAValuePermanent) {
    VexObject* released = VexCreateObject();
    released->AddRef();
    released->Release();
    ASSERT_EQ(released->getRefCount(), 0);
    // The count is already 0, though the object still exists because its deletion is deferred.
    // Another release doesn't wrap around: it pins the count at 4095 and makes the value
    // permanent.
    released->Release();  // one release too many
    EXPECT_TRUE(released->getIsPermanent());
    EXPECT_EQ(released->getRefCount(), 4095);
    gpValuesToRelease->ReleaseValues();
    EXPECT_EQ(released->toInteger(), 1) << "still alive after the end-of-frame release";

    VexObject* popular = VexCreateObject();
    // 4095 is the highest count that can be held, and reaching it is still allowed. One more
    // reference can't be counted, so the value becomes permanent, and later releases no longer
    // lower the count.
    for (int i = 0; i < 4095; ++i) {
        popular->AddRef();
    }
    EXPECT_FALSE(popular->getIsPermanent());
    popular->AddRef();  // the 4096th reference
    EXPECT_TRUE(popular->getIsPermanent());
    for (int i = 0; i < 5000; ++i) {
        popular->Release();
    }
    EXPECT_EQ(popular->getRefCount(), 4095);
}

TEST_F(VexValueTest, ReleaseQueuesDeferredValuesAndDeletesOthers) {
    VexValue* kept = VexInteger::Create(7);
    // The reference lets the value survive the next ReleaseValues, which takes it off the vector.
    // The Release below can then be seen to put it back.
    kept->AddRef();
    gpValuesToRelease->ReleaseValues();
    EXPECT_FALSE(kept->getReleaseAtEnd());
    kept->Release();
    EXPECT_TRUE(kept->getReleaseAtEnd()) << "deferred: back on the release vector";
    gpValuesToRelease->ReleaseValues();
    // Only the address is compared, since a recycled value mustn't be read. The free list hands
    // out the latest returned block first.
    EXPECT_EQ(VexInteger::spFirstFree, kept) << "recycled at the end of the frame";

    VexValue* immediate = VexBoolean::Create(true);
    immediate->AddRef();
    gpValuesToRelease->ReleaseValues();
    immediate->setDeferredRelease(false);
    immediate->Release();
    EXPECT_EQ(VexBoolean::spFirstFree, immediate) << "no deferral: deleted at once";

    // With the release vector exactly full, a string's last release deletes
    // it at once rather than queuing it.
    VexString* text = VexString::Create("last");
    text->AddRef();
    gpValuesToRelease->ReleaseValues();
    // Each new integer takes one place on the release vector, so creating them fills it up. The
    // string was taken off the vector beforehand and can't be queued again.
    while (!gpValuesToRelease->IsVectorFull()) {
        VexInteger::Create(0);
    }
    text->Release();
    EXPECT_FALSE(text->getReleaseAtEnd());
    EXPECT_EQ(StringPool::spFirstFree, text);
}

TEST_F(VexValueTest, ExternWritesGoToTheHost) {
    // The slot holds a plain function pointer, so the lambda can't capture and writes to a static
    // instead. The number arrives at the host as text.
    static std::string written;
    written.clear();
    gVexFuncs.SetExternVariable = [](const char* name, const char* value) {
        written = std::string(name) + "=" + value;
    };
    JXStringC name("volume");
    EXPECT_EQ(gpExternValue->objectMemberSet(nullptr, &name, VexInteger::Create(80)), 1);
    EXPECT_EQ(written, "volume=80");
    gVexFuncs.SetExternVariable = nullptr;
    EXPECT_EQ(gpExternValue->objectMemberSet(nullptr, &name, VexInteger::Create(1)), 1)
        << "an empty host slot is a no-op";
}

}  // namespace
