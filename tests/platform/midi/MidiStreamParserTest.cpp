/*
 * Feeds streams to the MIDI parser one byte at a time and compares what it hands on, in order,
 * with a list of short texts. A Recorder turns each finished message into one text; a
 * system-exclusive message is gathered over several callbacks and written when it ends. The cases
 * include running status, real-time bytes inside other messages, and messages cut short.
 */
#include "platform/midi/MidiStreamParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Writes what the parser hands on as text: "s:903C7F" for short messages,
// "x:F0..F7" for a complete system-exclusive message, "cut:F0.." for one cut
// short, "bad:80" for bytes that make no message.
class Recorder : public midi::MidiStreamParser::Output {
public:
    std::vector<std::string> items;

    void ShortMessage(std::uint32_t m) override { items.push_back("s:" + Hex(Bytes(m))); }
    // The F0 and F7 in the expected texts come through SysExByte, so nothing is added here.
    void SysExBegin() override { m_sysex.clear(); }
    void SysExByte(std::uint8_t b) override { m_sysex.push_back(b); }
    void SysExEnd(bool complete) override { items.push_back((complete ? "x:" : "cut:") + Hex(m_sysex)); }
    void Damaged(std::uint32_t partial) override { items.push_back("bad:" + Hex(Bytes(partial))); }

private:
    // Unpacks low byte first and stops when the rest is zero, so a partial 0x3C90 gives 903C. A
    // complete message loses its trailing zero bytes too: 80 3C 00 is written as 803C.
    static std::vector<std::uint8_t> Bytes(std::uint32_t m)
    {
        std::vector<std::uint8_t> b{std::uint8_t(m & 0xFF)};
        const int n = midi::MidiStreamParser::DataBytes(b[0]);
        for (int i = 1; i <= n && (m >> (8 * i)); ++i)
            b.push_back(std::uint8_t(m >> (8 * i)));
        return b;
    }
    static std::string Hex(const std::vector<std::uint8_t>& bytes)
    {
        std::string s;
        char buf[3];
        for (std::uint8_t b : bytes) {
            std::snprintf(buf, sizeof buf, "%02X", b);
            s += buf;
        }
        return s;
    }
    std::vector<std::uint8_t> m_sysex;
};

struct ParseCase {
    const char* what;
    std::vector<std::uint8_t> in;
    std::vector<std::string> out;
};

TEST(MidiStreamParser, SplitsStreamsIntoMessages)
{
    // D2 takes one data byte, so 10 11 makes two messages; F6 clears running status, so the 3C
    // after it is damaged.
    const ParseCase cases[] = {
        {"note, control change, program change", {0x90, 0x3C, 0x7F, 0xB0, 0x07, 0x40, 0xC0, 0x05},
         {"s:903C7F", "s:B00740", "s:C005"}},
        {"running status repeats the last channel status", {0x90, 0x3C, 0x7F, 0x3E, 0x01, 0xD2, 0x10, 0x11},
         {"s:903C7F", "s:903E01", "s:D210", "s:D211"}},
        {"real time passes through inside a message", {0x90, 0x3C, 0xF8, 0x7F}, {"s:F8", "s:903C7F"}},
        {"system exclusive with a clock inside", {0xF0, 0x7E, 0xF8, 0x7F, 0xF7}, {"s:F8", "x:F07E7FF7"}},
        {"a status byte cuts a system-exclusive message", {0xF0, 0x01, 0x02, 0x90, 0x3C, 0x7F},
         {"cut:F00102", "s:903C7F"}},
        {"system common cancels running status", {0x90, 0x3C, 0x7F, 0xF6, 0x3C}, {"s:903C7F", "s:F6", "bad:3C"}},
        {"a message cut short by the next status", {0x90, 0x3C, 0x80, 0x3C, 0x00}, {"bad:903C", "s:803C"}},
        {"data bytes before any status and a stray end", {0x10, 0xF7, 0xB0, 0x01, 0x02}, {"bad:10", "bad:F7", "s:B00102"}},
        {"song position takes two data bytes", {0xF2, 0x01, 0x02, 0xF3, 0x04}, {"s:F20102", "s:F304"}},
    };
    for (const ParseCase& c : cases) {
        // A fresh parser for each case, so no running status carries over from the row before.
        midi::MidiStreamParser parser;
        Recorder recorder;
        for (std::uint8_t b : c.in)
            parser.Feed(b, recorder);
        EXPECT_EQ(recorder.items, c.out) << c.what;
    }
}

} // namespace
