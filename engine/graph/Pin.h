// A connection point of a graph element. An input pin is linked to the output
// pin of an upstream element and an output pin to the input pins that read
// it; only an input pin's first link is ever followed.
//
// Contract: the owner owns its pins; links do not own. A pin that goes away
// takes itself out of its peers' links, so deleting one element of a graph
// leaves no dangling link behind. Render thread only, no lock.
#pragma once

#include "core/SimpleList.h"

#include <cstdint>

class GraphElement;

class Pin {
public:
    enum Direction : std::int32_t { kInput = 0, kOutput = 1 };

    Pin(GraphElement* owner, std::int32_t direction);
    Pin(const Pin&) = delete;
    Pin& operator=(const Pin&) = delete;
    virtual ~Pin();

    // Links an input pin to an output pin both ways. False, linking nothing,
    // unless the first is an input and the second an output. Linking the same
    // pair twice is not refused.
    static bool Connect(Pin* input, Pin* output);

    bool IsLinked() const { return m_links.GetCount() > 0; }
    Pin* GetFirstLink() const { return m_links.GetFirst(); }
    GraphElement* GetOwner() const { return m_owner; }
    std::int32_t GetDirection() const { return m_direction; }
    bool IsInput() const { return m_direction == kInput; }
    bool IsOutput() const { return m_direction == kOutput; }

private:
    GraphElement* m_owner;  // not owned
    std::int32_t m_direction;
    mutable T_SimpleList<Pin> m_links{false, false};
};
