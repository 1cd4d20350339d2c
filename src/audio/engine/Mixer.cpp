#include "audio/engine/Mixer.h"

#include <algorithm>
#include <cstring>

#include "audio/engine/PlugIn.h"
#include "audio/engine/StackAllocator.h"
#include "audio/engine/System.h"
#include "audio/engine/TimeBase.h"
#include "audio/engine/Voice.h"

namespace qz::audio::core {

namespace {

// Pulls in a row that may bring no samples before a block counts as dry:
// enough for a time stretcher to gather its largest window (2 x 720 samples)
// a block at a time.
constexpr u32 kMaxEmptyPulls = 8;

// A plug-in runs as "first" when it did not run to completion in the
// previous block: its index is not below the voice's processed count.
bool IsFirst(u32 index, const Voice* voice) {
    return index >= voice->mProcessedCount;
}

u32 Rows(u32 channels) {
    return std::min<u32>(channels, Mixer::kChannels);
}

}  // namespace

Mixer::Mixer() {
    std::memset(mData, 0, sizeof mData);
    mpSystem = System::spInstance;
    StackAllocator::sInstance.Init(mpSystem);
    CreateBuffers();
}

void Mixer::CreateBuffers() {
    mpInput = SampleBuffer::CreateInstance(kChannels, 0, kBlockSamples, &mBufferRecords[0],
                                           mData[0], mpSystem);
    mpOutput = SampleBuffer::CreateInstance(kChannels, 0, kBlockSamples, &mBufferRecords[1],
                                            mData[1], mpSystem);
    mpAccumulation = SampleBuffer::CreateInstance(kChannels, 0, kBlockSamples, &mBufferRecords[2],
                                                  mData[2], mpSystem);
}

void Mixer::SwapBuffers() {
    std::swap(mpInput, mpOutput);
}

void Mixer::LoadPlugIn(const PlugInLocationDesc* location, PlugIn* /*plugIn*/,
                       PlugInPreProcess* preProcess, PlugInProcess* process,
                       void* /*unused*/) const {
    if (preProcess != nullptr) {
        *preProcess = location->mPreProcess;
    }
    if (process != nullptr) {
        *process = location->mProcess;
    }
}

BufferStatus Mixer::Execute(MixerExecuteParams* params) {
    const u32 start = ReadTimeBase();
    mpParams = params;
    CreateBuffers();
    BufferStatus status = kBufferAvailable;
    for (u32 v = 0; v < params->mNumVoices; ++v) {
        VoiceListNode* node = &params->mpVoices[v];
        Voice* voice = node->mpVoice;
        const u32 voiceStart = ReadTimeBase();
        mPitchFactor = 1.0f;
        u32 first = 0;
        if (voice->mLastInputIndex != kNoInputSection) {
            mBlockTime = params->mBlockTime;
            status = ProcessInputPlugIns(voice->mpLocationDescs, node, voice);
            first = voice->mLastInputIndex + 1u;
        } else {
            status = kBufferAvailable;
        }
        mBlockTime = params->mBlockTime;
        if (status == kBufferAvailable) {
            bool complete = true;
            for (u32 k = first; k < voice->mPlugInCount; ++k) {
                PlugIn* plugIn = voice->mppPlugIns[k];
                const u32 callStart = ReadTimeBase();
                status = voice->mpLocationDescs[k].mProcess(plugIn, this, IsFirst(k, voice));
                if (status == kBufferUnavailable) {
                    const bool goOn = HandleBufferStatusUnavailable(
                        voice, plugIn, static_cast<int>(kBlockSamples));
                    plugIn->mTicks = ReadTimeBase() - callStart;
                    if (!goOn) {
                        complete = false;
                        break;
                    }
                    status = kBufferAvailable;
                    continue;
                }
                if (k == 0) {
                    voice->mStarvedSamples = 0.0f;
                }
                plugIn->mTicks = ReadTimeBase() - callStart;
            }
            if (complete) {
                voice->mProcessedCount = voice->mPlugInCount;
            }
        }
        voice->mMixTicks = ReadTimeBase() - voiceStart;
        voice->mCycleAverager.Average(static_cast<float>(voice->mMixTicks));
    }
    mTicks = ReadTimeBase() - start;
    return status;
}

BufferStatus Mixer::ProcessInputPlugIns(PlugInLocationDesc* locations, VoiceListNode* /*node*/,
                                        Voice* voice) {
    const u32 last = voice->mLastInputIndex;
    u32 produced = 0;
    bool direct = false;
    u8 keptChannels = 0;
    float keptRate = 0.0f;
    u32 pulls = 0;
    u32 emptyPulls = 0;
    BufferStatus status = kBufferAvailable;

    while (produced < kBlockSamples) {
        mPitchFactor = 1.0f;
        int request = static_cast<int>(kBlockSamples - produced);
        int sourceRequest = request;
        for (int j = static_cast<int>(last); j >= 0; --j) {
            PlugIn* plugIn = voice->mppPlugIns[j];
            if (pulls == 0) {
                plugIn->mTicks = 0;
            }
            sourceRequest = request;
            const u32 callStart = ReadTimeBase();
            int needed = request;
            if (locations[j].mPreProcess != nullptr) {
                needed = locations[j].mPreProcess(plugIn, this, IsFirst(static_cast<u32>(j), voice),
                                                  request);
            }
            plugIn->mTicks += ReadTimeBase() - callStart;
            request = needed >= static_cast<int>(kBlockSamples) ? static_cast<int>(kBlockSamples)
                                                                : needed;
        }
        ++pulls;

        for (u32 j = 0; j <= last; ++j) {
            PlugIn* plugIn = voice->mppPlugIns[j];
            const u32 callStart = ReadTimeBase();
            status = locations[j].mProcess(plugIn, this, IsFirst(j, voice));
            if (status == kBufferUnavailable) {
                const bool goOn = HandleBufferStatusUnavailable(voice, plugIn, sourceRequest);
                plugIn->mTicks += ReadTimeBase() - callStart;
                if (!goOn) {
                    break;
                }
                status = kBufferAvailable;
                continue;
            }
            if (j == 0) {
                voice->mStarvedSamples = 0.0f;
            }
            plugIn->mTicks += ReadTimeBase() - callStart;
        }

        if (status == kBufferAvailable) {
            // A plug-in that claims more than the block has room for gives
            // only what fits.
            const u32 n = std::min(mSampleCount, kBlockSamples - produced);
            if (produced == 0 && n == kBlockSamples) {
                direct = true;
            }
            if (n > 0) {
                if (!direct) {
                    for (u32 c = 0; c < Rows(mChannelCount); ++c) {
                        std::memcpy(mpAccumulation->LockChannel(c) + produced,
                                    mpInput->LockChannel(c), n * sizeof(float));
                    }
                }
                mBlockTime += static_cast<double>(n) / mpParams->mOutputRate;
                keptRate = mSampleRate;
                keptChannels = mChannelCount;
                emptyPulls = 0;
            } else if (++emptyPulls > kMaxEmptyPulls) {
                // An input section may answer a pull with no samples while
                // it gathers input (a time stretcher filling its window);
                // one that keeps answering nothing would never finish the
                // block: treat it as running dry.
                status = kBufferUnavailable;
            }
            produced += n;
        }
        if (status != kBufferAvailable) {
            if (produced > 0) {
                for (u32 c = 0; c < Rows(keptChannels); ++c) {
                    float* row = mpAccumulation->LockChannel(c);
                    std::fill(row + produced, row + kBlockSamples, 0.0f);
                }
                mChannelCount = keptChannels;
                mSampleRate = keptRate;
                status = kBufferAvailable;
            }
            produced = kBlockSamples;
        }
    }

    if (!direct && status == kBufferAvailable) {
        for (u32 c = 0; c < Rows(mChannelCount); ++c) {
            std::memcpy(mpOutput->LockChannel(c), mpAccumulation->LockChannel(c),
                        kBlockSamples * sizeof(float));
        }
        SwapBuffers();
    }
    mSampleCount = kBlockSamples;
    return status;
}

bool Mixer::HandleBufferStatusUnavailable(Voice* voice, PlugIn* plugIn, int samples) {
    if (voice->mDecay > voice->mExpelDeadline) {
        voice->mExpelDeadline = voice->mDecay;
    }
    if (voice->mStarvedSamples >= voice->mExpelDeadline) {
        voice->mProcessedCount = 0;
        return false;
    }
    voice->mStarvedSamples += static_cast<float>(samples);
    const u32 count = std::min<u32>(static_cast<u32>(std::max(samples, 0)), kBlockSamples);
    for (u32 c = 0; c < Rows(plugIn->mChannels); ++c) {
        float* row = mpInput->LockChannel(c);
        std::fill(row, row + count, 0.0f);
    }
    mSampleCount = count;
    // The silence stands for this plug-in's output.
    mChannelCount = static_cast<u8>(Rows(plugIn->mChannels));
    return true;
}

}  // namespace qz::audio::core
