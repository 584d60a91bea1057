/*
 * Hands out document memory by advancing a pointer through large blocks, and frees it all in one
 * go. A text is written into room from Reserve; Commit then stores its length in the character
 * before it, which is how XmlString recovers the size from a bare pointer. The storage remembers
 * only one open reservation, so each must be committed before the next begins. Names pass through
 * a hash table whose slots point at texts kept the same way, while objects come from separate
 * blocks.
 */
#include "core/xml/XmlStorage.h"
#include "core/xml/XmlString.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cwchar>
#include <functional>
#include <limits>
#include <new>

// --- strings ---

const wchar_t XmlString::kEmpty[2] = {0, 0};

void XmlString::SetLength(wchar_t* text, std::size_t length)
{
    // Beyond this the reader reports running out of memory.
    if (length > std::numeric_limits<std::uint32_t>::max())
        throw std::bad_alloc();
    // Where wchar_t is signed, a length above 2147483647 is stored as a negative character; Size()
    // casts it back through uint32_t, which restores it.
    text[-1] = static_cast<wchar_t>(static_cast<std::uint32_t>(length));
}

void XmlString::Assign(std::wstring_view text)
{
    auto* buffer = new wchar_t[text.size() + 2];
    wchar_t* copy = buffer + 1;
    try {
        SetLength(copy, text.size());
    } catch (...) {
        delete[] buffer;
        throw;
    }
    std::wmemcpy(copy, text.data(), text.size());
    copy[text.size()] = L'\0';
    // The old buffer goes only now, because text may be a view of it and because a throw above
    // must leave the old value in place.
    Release();
    m_bits = reinterpret_cast<std::uintptr_t>(copy) | kOwned;
}

void XmlString::Refer(std::wstring_view stored)
{
    // Unlike Assign, this releases first, so stored must not lie in this string's own buffer. Only
    // the pointer is kept: the length is read again from the character before it.
    Release();
    m_bits = reinterpret_cast<std::uintptr_t>(stored.data());
}

void XmlString::Clear()
{
    Release();
    m_bits = reinterpret_cast<std::uintptr_t>(kEmpty + 1);
}

void XmlString::Release()
{
    // The allocation starts one character before the text. m_bits is left as it was, so a caller
    // that goes on using the string must set it next.
    if (m_bits & kOwned)
        delete[] (c_str() - 1);
}

// --- storage ---

namespace {

std::uint32_t Hash(std::wstring_view name)
{
    return static_cast<std::uint32_t>(std::hash<std::wstring_view>{}(name));
}

// A block of `bytes` appended to `blocks`. The list grows by doubling before
// the block is taken, so that a failure leaks nothing and its old arrays
// leave no trail of holes.
template <typename T>
T* AddBlock(std::vector<T*>& blocks, std::size_t bytes)
{
    blocks.push_back(nullptr);
    auto* block = static_cast<T*>(std::malloc(bytes));
    if (!block) {
        blocks.pop_back();
        throw std::bad_alloc();
    }
    blocks.back() = block;
    return block;
}

} // namespace

XmlStorage::~XmlStorage()
{
    Clear();
}

const wchar_t* XmlStorage::Adopt(std::wstring&& text)
{
    m_input = std::move(text);
    // The flag belongs to the text being adopted, so KeepInput counts only when called after this.
    m_inputKept = false;
    return m_input.c_str();
}

void XmlStorage::DropInputUnlessKept()
{
    if (!m_inputKept)
        m_input = std::wstring();
}

void XmlStorage::Clear()
{
    m_input = std::wstring();
    m_inputKept = false;
    for (wchar_t* block : m_blocks)
        std::free(block);
    m_blocks = {};
    for (void* block : m_objectBlocks)
        std::free(block);
    m_objectBlocks = {};
    m_objectAt = m_objectEnd = nullptr;
    m_bytes = 0;
    // With both pointers null the free room counts as zero, so the next Reserve takes a new block.
    m_at = m_end = nullptr;
    m_largeOpen = false;
    m_names = {};
    m_nameCount = 0;
}

wchar_t* XmlStorage::NewBlock(std::size_t chars)
{
    if (chars > std::numeric_limits<std::size_t>::max() / sizeof(wchar_t))
        throw std::bad_alloc();
    wchar_t* block = AddBlock(m_blocks, chars * sizeof(wchar_t));
    m_bytes += chars * sizeof(wchar_t);
    return block;
}

wchar_t* XmlStorage::Reserve(std::size_t most)
{
    // Each text is its length, its characters and a terminator.
    if (most >= kLargeChars) {
        // A request of 4096 characters gets its own block of 4098. m_at and m_end are untouched,
        // so later small texts go on filling the shared block.
        wchar_t* block = NewBlock(most + 2);
        m_largeOpen = true;
        m_largeChars = most + 2;
        return block + 1;
    }
    if (static_cast<std::size_t>(m_end - m_at) < most + 2) {
        m_at = NewBlock(kBlockChars);
        m_end = m_at + kBlockChars;
    }
    m_largeOpen = false;
    return m_at + 1;
}

std::wstring_view XmlStorage::Commit(wchar_t* start, std::size_t used)
{
    // Most texts between elements are white space that reads as nothing.
    if (used == 0) {
        if (m_largeOpen) {
            m_largeOpen = false;
            std::free(m_blocks.back());
            m_blocks.pop_back();
            m_bytes -= m_largeChars * sizeof(wchar_t);
        }
        return XmlString::EmptyText();
    }
    XmlString::SetLength(start, used);
    start[used] = L'\0';
    if (!m_largeOpen) {
        // The next text's length goes right after this terminator. With 5 characters used, m_at
        // moves on by 7: length, text and terminator.
        m_at = start + used + 1;
        return {start, used};
    }
    m_largeOpen = false;
    // What references and condensed white space left unused goes back.
    wchar_t* block = start - 1;
    // realloc may move the block, so both the list entry and start are replaced. If it fails, the
    // full-sized block stays valid and m_bytes still counts all of it.
    if (auto* smaller = static_cast<wchar_t*>(std::realloc(block, (used + 2) * sizeof(wchar_t)))) {
        m_blocks.back() = smaller;
        start = smaller + 1;
        m_bytes -= (m_largeChars - used - 2) * sizeof(wchar_t);
    }
    return {start, used};
}

void* XmlStorage::Place(std::size_t bytes)
{
    constexpr std::size_t kAlign = alignof(std::max_align_t) < 8 ? alignof(std::max_align_t) : 8;
    // Rounding each size up, 20 to 24 for example, keeps the next object aligned as well.
    bytes = (bytes + kAlign - 1) & ~(kAlign - 1);
    if (bytes > kObjectBlockBytes)
        throw std::bad_alloc();
    if (static_cast<std::size_t>(m_objectEnd - m_objectAt) < bytes) {
        m_objectAt = static_cast<unsigned char*>(AddBlock(m_objectBlocks, kObjectBlockBytes));
        m_objectEnd = m_objectAt + kObjectBlockBytes;
    }
    void* place = m_objectAt;
    m_objectAt += bytes;
    return place;
}

std::wstring_view XmlStorage::Keep(std::wstring_view text)
{
    wchar_t* start = Reserve(text.size());
    std::wmemcpy(start, text.data(), text.size());
    return Commit(start, text.size());
}

std::wstring_view XmlStorage::Intern(std::wstring_view name)
{
    // Growing before the search guarantees a free slot, which is what ends the probing below. A
    // table of 64 slots grows on the first call after it holds 32 names, even if that call's name
    // is already there.
    if ((m_nameCount + 1) * 2 > m_names.size())
        GrowNames();
    const std::uint32_t hash = Hash(name);
    const std::size_t mask = m_names.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        Name& slot = m_names[i];
        if (!slot.text) {
            const std::wstring_view kept = Keep(name);
            slot = {hash, static_cast<std::uint32_t>(kept.size()), kept.data()};
            ++m_nameCount;
            return kept;
        }
        if (slot.hash == hash && std::wstring_view(slot.text, slot.size) == name)
            return {slot.text, slot.size};
    }
}

void XmlStorage::GrowNames()
{
    // Allocated before the swap, so a failure leaves the table intact. Only slots move; the texts
    // stay put, and views already returned by Intern remain valid.
    std::vector<Name> old(std::max<std::size_t>(64, m_names.size() * 2));
    old.swap(m_names);
    const std::size_t mask = m_names.size() - 1;
    for (const Name& slot : old) {
        if (!slot.text)
            continue;
        std::size_t i = slot.hash & mask;
        while (m_names[i].text)
            i = (i + 1) & mask;
        m_names[i] = slot;
    }
}
