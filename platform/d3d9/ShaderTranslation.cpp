/*
 * Packs a translation result into one byte string and unpacks it again, for the trip from the
 * translator process to the compiler. The encoder appends fields back to back without names or
 * padding, and the decoder takes them in that same order, so a change to one side needs the
 * matching change to the other. Decoding stops at the first field that does not fit and answers
 * false, with the result possibly filled in part.
 */
#include "platform/d3d9/ShaderTranslation.h"

#include <cstring>

namespace d3d9 {
namespace {

constexpr std::uint32_t kReplyMagic = 0x52545650;  // "PVTR"

void PutWord(std::string* out, std::uint32_t value)
{
    char bytes[4];
    // The word keeps the machine's own byte order, and Reader::Word copies it back the same way;
    // both processes run on one machine.
    std::memcpy(bytes, &value, 4);
    out->append(bytes, 4);
}

void PutText(std::string* out, const std::string& text)
{
    PutWord(out, static_cast<std::uint32_t>(text.size()));
    *out += text;
}

// Reads the reply front to back; every read checks what is left.
class Reader {
public:
    explicit Reader(const std::string& bytes) : m_bytes(bytes) {}
    bool Word(std::uint32_t* value)
    {
        // m_at never passes the end, so the subtraction cannot wrap below zero.
        if (m_bytes.size() - m_at < 4)
            return false;
        std::memcpy(value, m_bytes.data() + m_at, 4);
        m_at += 4;
        return true;
    }
    bool Bytes(void* data, std::size_t size)
    {
        if (m_bytes.size() - m_at < size)
            return false;
        std::memcpy(data, m_bytes.data() + m_at, size);
        m_at += size;
        return true;
    }
    bool Text(std::string* text)
    {
        std::uint32_t size = 0;
        if (!Word(&size) || m_bytes.size() - m_at < size)
            return false;
        text->assign(m_bytes, m_at, size);
        m_at += size;
        return true;
    }
    bool AtEnd() const { return m_at == m_bytes.size(); }

private:
    const std::string& m_bytes;
    std::size_t m_at = 0;
};

} // namespace

std::string EncodeTranslationResult(const TranslationResult& result)
{
    std::string out;
    PutWord(&out, kReplyMagic);
    PutWord(&out, result.translated ? 1 : 0);
    PutText(&out, result.messages);
    // A failed result ends after its messages: with 6 bytes of message it takes 4 + 4 + 4 + 6 = 18
    // bytes.
    if (!result.translated)
        return out;
    const Translation& t = result.translation;
    PutWord(&out, t.registers);
    // No length goes before the varyings, since both sides take it from the array's type.
    out.append(reinterpret_cast<const char*>(t.varyings), sizeof t.varyings);
    PutText(&out, t.glsl);
    PutWord(&out, static_cast<std::uint32_t>(t.constants.size()));
    for (const ConstantDesc& c : t.constants) {
        PutText(&out, c.name);
        for (const std::uint32_t v : {static_cast<std::uint32_t>(c.constantClass), static_cast<std::uint32_t>(c.type),
                                      c.registerIndex, c.registerCount, c.rows, c.columns, c.elements})
            PutWord(&out, v);
    }
    return out;
}

bool DecodeTranslationResult(const std::string& bytes, TranslationResult* result)
{
    Reader in(bytes);
    std::uint32_t magic = 0, translated = 0;
    if (!in.Word(&magic) || magic != kReplyMagic || !in.Word(&translated) || translated > 1 ||
        !in.Text(&result->messages))
        return false;
    result->translated = translated == 1;
    if (!result->translated)
        return in.AtEnd();
    Translation& t = result->translation;
    std::uint32_t count = 0;
    if (!in.Word(&t.registers) || !in.Bytes(t.varyings, sizeof t.varyings) || !in.Text(&t.glsl) || !in.Word(&count))
        return false;
    // Each constant takes at least 32 bytes, so a count beyond what is left is a damaged reply.
    if (count > bytes.size() / 32)
        return false;
    // The check above bounds this allocation: a reply of 320 bytes gets at most 10 constants,
    // whatever its count word says.
    t.constants.resize(count);
    for (ConstantDesc& c : t.constants) {
        std::uint32_t constantClass = 0, type = 0;
        if (!in.Text(&c.name) || !in.Word(&constantClass) || !in.Word(&type) || !in.Word(&c.registerIndex) ||
            !in.Word(&c.registerCount) || !in.Word(&c.rows) || !in.Word(&c.columns) || !in.Word(&c.elements))
            return false;
        // Checked while still plain words, so that nothing above these enumerators is cast.
        if (constantClass > static_cast<std::uint32_t>(ConstantClass::Struct) ||
            type > static_cast<std::uint32_t>(ConstantType::Other))
            return false;
        c.constantClass = static_cast<ConstantClass>(constantClass);
        c.type = static_cast<ConstantType>(type);
    }
    return in.AtEnd();
}

} // namespace d3d9
