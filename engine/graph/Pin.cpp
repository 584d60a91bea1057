/*
 * Keeps the links between pins symmetrical: connecting enters each pin in the other's list, and
 * destruction takes the dying pin out of its peers' lists.
 */
#include "engine/graph/Pin.h"

Pin::Pin(GraphElement* owner, std::int32_t direction) : m_owner(owner), m_direction(direction) {}

Pin::~Pin()
{
    T_SimpleListIterator<Pin> it(&m_links, false);
    for (; !it.IsDone(); it.Next()) {
        Pin* peer = it.Current();
        // A pair linked twice appears twice on each side.
        while (peer->m_links.Contains(this))
            peer->m_links.Remove(this, false);
    }
}

bool Pin::Connect(Pin* input, Pin* output)
{
    // Refused before either list is touched, so no half-made link remains.
    if (!input || !output || input->m_direction != kInput || output->m_direction != kOutput)
        return false;
    input->m_links.Append(output);
    output->m_links.Append(input);
    return true;
}
