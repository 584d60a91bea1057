/*
 * Checks a vertex count and gives a refusal's text to both the log and the start refusal note.
 */
#include "generators/modules/GeneratorVertexLimit.h"

#include "core/Trace.h"
#include "core/text/WideFormat.h"
#include "generators/StartRefusal.h"

bool AcceptGeneratorVertexCount(const wchar_t* moduleName, std::size_t vertices)
{
    // The limit itself passes: 4,000,000 is accepted, 4,000,001 refused.
    if (vertices <= kMaxGeneratorVertices)
        return true;
    const std::wstring why = FormatWideString(L"%ls refused: %zu vertices, above the limit of %zu", moduleName,
                                              vertices, kMaxGeneratorVertices);
    TraceLog(L"GENERATORS : %ls", why);
    NoteStartRefusal(why);
    return false;
}
