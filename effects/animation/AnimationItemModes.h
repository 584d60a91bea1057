// The texts of the quad items' BlendingMode, ColorCombinationMode and
// AlphaCombinationMode properties, read into the blending and the stage-0
// operations they name. A text is split at commas, each token trimmed of
// blanks and empty tokens dropped; tokens are upper case and matched
// exactly. A required token that is missing, or any token outside its
// table, gives nothing: the item is then not drawn that frame.
//
// The parses allocate nothing, since they run at every draw.
#pragma once

#include "gpu/GPUValues.h"
#include "gpu/drawing/Mapping.h"

#include <optional>
#include <string_view>

// "operation,source,destination", for example "ADD,SRC_ALPHA,ONE_MINUS_SRC_ALPHA";
// tokens after the third are ignored.
std::optional<GPU::Blending> ParseBlendingMode(std::wstring_view text);
// "operation,first[,second[,third]]", for example "MULTIPLY,TEXTURE_COLOR,PREVIOUS_COLOR";
// an argument left out is TEXTURE_COLOR, further tokens are ignored.
std::optional<GPU::ColorOperation> ParseColorCombinationMode(std::wstring_view text);
// "operation,first[,second]", for example "REPLACE,PREVIOUS_ALPHA"; the
// second argument left out is TEXTURE_ALPHA, further tokens are ignored.
std::optional<GPU::AlphaOperation> ParseAlphaCombinationMode(std::wstring_view text);
