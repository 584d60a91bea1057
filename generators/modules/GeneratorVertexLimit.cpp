#include "generators/modules/GeneratorVertexLimit.h"

#include "core/Trace.h"

bool AcceptGeneratorVertexCount(const wchar_t* moduleName, std::size_t vertices)
{
    if (vertices <= kMaxGeneratorVertices)
        return true;
    TraceLog(L"GENERATORS : %ls refused: %zu vertices, above the limit of %zu", moduleName, vertices,
             kMaxGeneratorVertices);
    return false;
}
