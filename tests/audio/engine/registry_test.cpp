// Plug-in descriptors and the registry: default conversion, registration
// and look-up, event parameter indexing.

#include <gtest/gtest.h>

#include "audio/engine/ParamInit.h"
#include "audio/engine/PlugInRegistry.h"
#include "audio/engine/System.h"
#include "engine_fixture.h"

namespace {

using namespace qz::audio::core;
using enginetest::TestAllocator;
using enginetest::WithSystem;

ParameterDescRunTime Parameter(u8 type, double value) {
    ParameterDescRunTime parameter;
    parameter.mType = type;
    parameter.mDefault = Param::FromDouble(value);
    return parameter;
}

TEST(AudioPlugInRegistry, DefaultConversionByType) {
    struct Case {
        u8 type;
        double value;
        Param expected;
    };
    const Case cases[] = {
        {kParamFloat, 48000.0, Param::FromFloat(48000.0f)},
        {kParamWhole, 1.0, Param::FromFloat(1.0f)},
        {kParamFloat, 0.1, Param::FromFloat(0.1f)},
        {kParamUnsigned, 4294967295.0, Param::FromU32(0xFFFFFFFFu)},
        {kParamUnsigned, 7.0, Param::FromU32(7u)},
        {kParamUnsigned, -3.0, Param::FromU32(0u)},
        {kParamDouble, 0.125, Param::FromDouble(0.125)},
        {kParamPointer, 12345.0, Param::FromPointer(nullptr)},
        {kParamString, 1.0, Param::FromPointer(nullptr)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << int{c.type} << " value " << c.value);
        ParameterDescRunTime parameter = Parameter(c.type, c.value);
        PlugInRegistry::OptimizeDefaultValue(&parameter);
        switch (c.type) {
            case kParamWhole:
            case kParamFloat:
                EXPECT_EQ(parameter.mDefault.GetFloat(), c.expected.GetFloat());
                break;
            case kParamUnsigned:
                EXPECT_EQ(parameter.mDefault.GetU32(), c.expected.GetU32());
                break;
            case kParamDouble:
                EXPECT_EQ(parameter.mDefault.GetDouble(), c.expected.GetDouble());
                break;
            default:
                EXPECT_EQ(parameter.mDefault.GetPointer(), nullptr);
                break;
        }
    }
}

// A descriptor of its own, so registration state starts fresh.
PlugInDescRunTime* GainLikeDesc() {
    static ParameterDescRunTime parameters[] = {
        Parameter(kParamFloat, 1.0),              // attribute
        Parameter(kParamUnsigned, 4294967295.0),  // event 0 parameter
    };
    static const PlugInEventDesc events[] = {{1, 0}};
    static PlugInDescRunTime desc = [] {
        PlugInDescRunTime d;
        d.mpName = "GainLike";
        d.mpParameters = parameters;
        d.mpEvents = events;
        d.mId = MakePlugInId('G', 'l', 'k', '0');
        d.mAttributeCount = 1;
        d.mEventCount = 1;
        return d;
    }();
    return &desc;
}

TEST(AudioPlugInRegistry, RegistrationConvertsOnceAndReregistrationTakesANewIndex) {
    PlugInDescRunTime* desc = GainLikeDesc();
    u8 firstIndex = 0;
    WithSystem([&](System* system, TestAllocator&) {
        PlugInRegistry* registry = system->GetPlugInRegistry();
        EXPECT_EQ(registry->RegisterPlugInRunTime(desc), desc);
        firstIndex = desc->mRegistrationIndex;
        EXPECT_GT(firstIndex, 0);
        EXPECT_EQ(desc->mpParameters[1].mDefault.GetU32(), 0xFFFFFFFFu);
        EXPECT_EQ(registry->GetPlugInHandle(MakePlugInId('G', 'l', 'k', '0')), desc);
        EXPECT_EQ(registry->GetPlugInHandle(MakePlugInId('N', 'o', 'n', 'e')), nullptr);

        Param event[1];
        InitEventParams(system, desc, 0, event);
        EXPECT_EQ(event[0].GetU32(), 0xFFFFFFFFu) << "all 32 bits survive";
    });
    WithSystem([&](System* system, TestAllocator&) {
        PlugInRegistry* registry = system->GetPlugInRegistry();
        EXPECT_EQ(registry->RegisterPlugInRunTime(desc), desc);
        // Converting again would read the converted bytes as a double.
        EXPECT_EQ(desc->mpParameters[0].mDefault.GetFloat(), 1.0f);
        EXPECT_EQ(desc->mpParameters[1].mDefault.GetU32(), 0xFFFFFFFFu);
        EXPECT_EQ(desc->mRegistrationIndex, registry->mNextIndex - 1);
    });
}

TEST(AudioPlugInRegistry, SecondDescriptorWithTheSameIdGetsTheFirst) {
    WithSystem([](System* system, TestAllocator&) {
        PlugInRegistry* registry = system->GetPlugInRegistry();
        PlugInDescRunTime impostor;
        impostor.mId = enginetest::ProbeDesc()->mId;
        EXPECT_EQ(registry->RegisterPlugInRunTime(&impostor), enginetest::ProbeDesc());
        EXPECT_EQ(impostor.mRegistrationIndex, 0) << "untouched";
    });
}

TEST(AudioPlugInRegistry, EventParameterIndexing) {
    ParameterDescRunTime parameters[14];
    const PlugInEventDesc events[] = {{7, 0}, {0, 0}, {2, 0}};
    PlugInDescRunTime desc;
    desc.mpParameters = parameters;
    desc.mpEvents = events;
    desc.mConstructorParamCount = 1;
    desc.mAttributeCount = 3;
    desc.mEventCount = 3;
    struct Case {
        int event;
        int index;
        int expected;  // -1: none
    };
    const Case cases[] = {
        {0, 0, 4},  {0, 6, 10}, {2, 0, 11}, {2, 1, 12},
        {1, 0, -1}, {0, 7, -1}, {3, 0, -1}, {-1, 0, -1},
    };
    WithSystem([&](System* system, TestAllocator&) {
        PlugInRegistry* registry = system->GetPlugInRegistry();
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.event << "," << c.index);
            ParameterDescRunTime* found = registry->GetEventParameter(&desc, c.event, c.index);
            if (c.expected < 0) {
                EXPECT_EQ(found, nullptr);
            } else {
                EXPECT_EQ(found, &parameters[c.expected]);
            }
        }
    });
}

}  // namespace
