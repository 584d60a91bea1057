// Feeds arbitrary bytes to the XML reader the way a file reaches it: decoded
// by its byte-order mark, parsed, then cloned, printed and the printed text
// parsed again. Any crash, leak or undefined behaviour is a finding.
#include "fuzz/FuzzInput.h"

#include "core/text/StringService.h"
#include "core/files/WXVexFile.h"
#include "core/xml/XmlDocument.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// The tree printed as the file would hold it, without the byte-order mark.
std::wstring Printed(const XmlDocument& doc)
{
    char* buffer = nullptr;
    std::size_t length = 0;
    std::FILE* stream = open_memstream(&buffer, &length);
    if (!stream)
        return {};
    {
        WXVexFile file(stream);
        doc.Print(&file, 0);
    }
    std::wstring text;
    for (std::size_t i = 0; i + 1 < length; i += 2)
        text += static_cast<wchar_t>(static_cast<unsigned char>(buffer[i]) |
                                     (static_cast<unsigned char>(buffer[i + 1]) << 8));
    std::free(buffer);
    return text;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StringService::Install(new W32StringService);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    XmlDocument doc;
    if (!ParseFuzzInput(data, size, doc))
        return 0;
    std::unique_ptr<XmlNode> copy(doc.Clone());
    const std::wstring printed = Printed(doc);
    XmlDocument again;
    again.Parse(printed.c_str());
    return 0;
}
