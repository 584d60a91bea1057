// Where a document keeps the texts it read: blocks of characters handed out
// in order, each text terminated, and each distinct name kept once, since a
// file repeats a few tag and attribute names in every element. Everything is
// freed at once with the document, so the nodes that refer to it need
// nothing of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class XmlStorage {
public:
    XmlStorage() = default;
    ~XmlStorage();
    XmlStorage(const XmlStorage&) = delete;
    XmlStorage& operator=(const XmlStorage&) = delete;

    // Room for up to `most` characters and a terminator, to be written and
    // then ended by Commit before anything else is asked of the storage.
    // Throws std::bad_alloc when memory runs out.
    wchar_t* Reserve(std::size_t most);
    // Ends the text written at start (the last Reserve) after `used`
    // characters and gives back what it did not use; returns the text.
    std::wstring_view Commit(wchar_t* start, std::size_t used);
    // A terminated copy of text.
    std::wstring_view Keep(std::wstring_view text);
    // The one copy of a name kept for the whole document.
    std::wstring_view Intern(std::wstring_view name);
    // Room for a node or an attribute, aligned for any of them; freed only
    // with everything else. Throws std::bad_alloc when memory runs out.
    void* Place(std::size_t bytes);
    // Keeps a document's whole text, for values to be left in it; returns it.
    const wchar_t* Adopt(std::wstring&& text);
    // A value was left in the adopted text, which must stay.
    void KeepInput() { m_inputKept = true; }
    void DropInputUnlessKept();
    // Frees every text; nothing may refer to them any more.
    void Clear();
    // What the texts and the names' table take, in bytes.
    std::size_t Bytes() const
    {
        return m_bytes + m_names.size() * sizeof(Name) + m_objectBlocks.size() * kObjectBlockBytes +
               m_input.capacity() * sizeof(wchar_t);
    }

private:
    // Texts longer than this get a block of their own, sized to them.
    static constexpr std::size_t kBlockChars = 16 * 1024;
    static constexpr std::size_t kLargeChars = kBlockChars / 4;

    struct Name {
        std::uint32_t hash = 0;
        std::uint32_t size = 0;
        const wchar_t* text = nullptr; // null when the slot is free
    };

    void GrowNames();

    wchar_t* NewBlock(std::size_t chars);
    static constexpr std::size_t kObjectBlockBytes = 64 * 1024;

    std::wstring m_input;
    bool m_inputKept = false;
    std::vector<wchar_t*> m_blocks;
    std::size_t m_bytes = 0;
    std::size_t m_largeChars = 0; // the size of the open reservation's own block
    wchar_t* m_at = nullptr; // the free part of the last shared block
    wchar_t* m_end = nullptr;
    bool m_largeOpen = false; // the open reservation is the last block, its own
    std::vector<void*> m_objectBlocks;
    unsigned char* m_objectAt = nullptr;
    unsigned char* m_objectEnd = nullptr;
    std::vector<Name> m_names; // a power of two long, at most half full
    std::size_t m_nameCount = 0;
};
