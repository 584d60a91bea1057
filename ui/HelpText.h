// The short help texts that the information zone shows while the pointer
// rests on a control, one per help topic.
#pragma once

#include <cstdint>
#include <string>

// The number of a help text, 1 to kHelpTopicCount; each control keeps its own.
using HelpTopic = std::int32_t;

constexpr HelpTopic kHelpTopicCount = 36;

// The topic's text in the locale's translation; empty for any other number.
std::wstring HelpText(HelpTopic topic);
