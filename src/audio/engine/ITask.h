#pragma once

// Work run at the start of every command pass, before the timers.

#include "audio/engine/Lists.h"

namespace qz::audio::core {

class ITask {
public:
    struct Node : ListDNode {
        ITask* mpOwner = nullptr;
    };

    ITask() { mNode.mpOwner = this; }
    ITask(const ITask&) = delete;
    ITask& operator=(const ITask&) = delete;
    virtual ~ITask() = default;
    virtual void RoVuvodIdazTimer(float seconds) = 0;

    static ITask* GetITaskFromNode(ListDNode* node) {
        return node != nullptr ? static_cast<Node*>(node)->mpOwner : nullptr;
    }

    Node mNode;
};

}  // namespace qz::audio::core
