/*
 * Turns the mode texts of quad items into GPU blending and stage operation values. Each parse runs
 * the same path: Split cuts the text into at most four trimmed views, Get picks a token by
 * position, and Look finds its code in the table for that position. One empty result makes the
 * whole parse empty, so a caller never gets a half-read mode. Nothing is kept between calls.
 */
#include "effects/animation/AnimationItemModes.h"

#include <array>
#include <cstddef>

namespace {

struct Token {
    std::wstring_view text;
    std::int32_t code;
};

template <std::size_t N> using Table = std::array<Token, N>;

constexpr Table<5> kBlendOperations{{
    {L"ADD", GPU::kBlendAdd},
    {L"SUBTRACT", GPU::kBlendSubtract},
    {L"REVERSE_SUBTRACT", GPU::kBlendReverseSubtract},
    {L"MINIMUM", GPU::kBlendMinimum},
    {L"MAXIMUM", GPU::kBlendMaximum},
}};

// Codes 2 and 3 name the other side's colour: the destination's for a source
// factor, the source's for a destination factor.
constexpr Table<8> kSourceFactors{{
    {L"ZERO", GPU::kFactorZero},
    {L"ONE", GPU::kFactorOne},
    {L"DST_COLOR", GPU::kFactorOtherColor},
    {L"ONE_MINUS_DST_COLOR", GPU::kFactorInverseOtherColor},
    {L"SRC_ALPHA", GPU::kFactorSourceAlpha},
    {L"ONE_MINUS_SRC_ALPHA", GPU::kFactorInverseSourceAlpha},
    {L"DST_ALPHA", GPU::kFactorDestinationAlpha},
    {L"ONE_MINUS_DST_ALPHA", GPU::kFactorInverseDestinationAlpha},
}};

// The two factor tables stay separate because the colour names differ by side while sharing codes.
// SRC_COLOR is listed only here, so "ADD,SRC_COLOR,ZERO" gives nothing.
constexpr Table<8> kDestinationFactors{{
    {L"ZERO", GPU::kFactorZero},
    {L"ONE", GPU::kFactorOne},
    {L"SRC_COLOR", GPU::kFactorOtherColor},
    {L"ONE_MINUS_SRC_COLOR", GPU::kFactorInverseOtherColor},
    {L"SRC_ALPHA", GPU::kFactorSourceAlpha},
    {L"ONE_MINUS_SRC_ALPHA", GPU::kFactorInverseSourceAlpha},
    {L"DST_ALPHA", GPU::kFactorDestinationAlpha},
    {L"ONE_MINUS_DST_ALPHA", GPU::kFactorInverseDestinationAlpha},
}};

constexpr Table<4> kColorOperations{{
    {L"REPLACE", GPU::kColorSelectArg1},
    {L"ADD", GPU::kColorAdd},
    {L"MULTIPLY", GPU::kColorModulate},
    {L"SUBTRACT", GPU::kColorSubtract},
}};

// Serves all three arguments of a colour operation, so each position accepts the same four names.
constexpr Table<4> kColorArguments{{
    {L"TEXTURE_COLOR", GPU::kColorArgTexture},
    {L"TEXTURE_ALPHA", GPU::kColorArgTextureAlpha},
    {L"PREVIOUS_COLOR", GPU::kColorArgCurrent},
    {L"PREVIOUS_ALPHA", GPU::kColorArgCurrentAlpha},
}};

constexpr Table<3> kAlphaOperations{{
    {L"REPLACE", GPU::kAlphaSelectArg1},
    {L"ADD", GPU::kAlphaAdd},
    {L"MULTIPLY", GPU::kAlphaModulate},
}};

constexpr Table<2> kAlphaArguments{{
    {L"TEXTURE_ALPHA", GPU::kAlphaArgTexture},
    {L"PREVIOUS_ALPHA", GPU::kAlphaArgCurrent},
}};

// The first tokens of a text, as views into it; no mode reads more than four.
struct Tokens {
    // The longest form is a colour mode: one operation and three arguments. A mode that reads more
    // tokens needs a larger value here, or its last ones would count as missing.
    static constexpr std::size_t kMax = 4;
    std::array<std::wstring_view, kMax> token;
    std::size_t count = 0;
};

// The views point into the caller's characters, so the text must outlive the result. Only the
// first `count` entries are set.
Tokens Split(std::wstring_view text)
{
    constexpr std::wstring_view kBlanks = L" \t\r\n";
    Tokens tokens;
    while (tokens.count < Tokens::kMax) {
        const std::size_t comma = text.find(L',');
        // Without a comma left, `comma` is npos and substr takes the whole rest as the last piece.
        std::wstring_view piece = text.substr(0, comma);
        const std::size_t first = piece.find_first_not_of(kBlanks);
        // An empty or blank piece takes no slot, so later tokens move up: "ADD,,ONE,ZERO" reads as
        // ADD, ONE, ZERO.
        if (first != std::wstring_view::npos) {
            // For " ONE " the first kept index is 1 and the last is 3, so the length is 3 - 1 + 1
            // = 3.
            piece = piece.substr(first, piece.find_last_not_of(kBlanks) - first + 1);
            tokens.token[tokens.count++] = piece;
        }
        if (comma == std::wstring_view::npos)
            break;
        // Steps past the comma as well, or the next search would find the same one again.
        text.remove_prefix(comma + 1);
    }
    return tokens;
}

// A linear search, comparing whole tokens with case: "add" or "ADDX" matches nothing.
template <std::size_t N> std::optional<std::int32_t> Look(const Table<N>& table, std::wstring_view token)
{
    for (const Token& entry : table)
        if (entry.text == token)
            return entry.code;
    return std::nullopt;
}

// Token `index`, looked up in the table; `fallback` when the text has no
// such token and the token is optional.
template <std::size_t N>
std::optional<std::int32_t> Get(const Tokens& tokens, std::size_t index, const Table<N>& table,
                                std::optional<std::int32_t> fallback = std::nullopt)
{
    if (index >= tokens.count)
        return fallback;
    // The fallback covers only an absent token. One that is present but unknown still gives
    // nothing, so a misspelt optional argument makes the parse fail.
    return Look(table, tokens.token[index]);
}

} // namespace

std::optional<GPU::Blending> ParseBlendingMode(std::wstring_view text)
{
    const Tokens tokens = Split(text);
    const auto operation = Get(tokens, 0, kBlendOperations);
    const auto source = Get(tokens, 1, kSourceFactors);
    const auto destination = Get(tokens, 2, kDestinationFactors);
    // Tests whether a code is there, not its value, so a code of 0 would still count as found.
    if (!operation || !source || !destination)
        return std::nullopt;
    return GPU::Blending(*operation, *source, *destination);
}

std::optional<GPU::ColorOperation> ParseColorCombinationMode(std::wstring_view text)
{
    const Tokens tokens = Split(text);
    const auto operation = Get(tokens, 0, kColorOperations);
    const auto first = Get(tokens, 1, kColorArguments);
    // For "MULTIPLY,TEXTURE_COLOR" the count is 2, so indexes 2 and 3 both fall back to the
    // texture colour.
    const auto second = Get(tokens, 2, kColorArguments, GPU::kColorArgTexture);
    const auto third = Get(tokens, 3, kColorArguments, GPU::kColorArgTexture);
    if (!operation || !first || !second || !third)
        return std::nullopt;
    return GPU::ColorOperation(*operation, *first, *second, *third);
}

std::optional<GPU::AlphaOperation> ParseAlphaCombinationMode(std::wstring_view text)
{
    const Tokens tokens = Split(text);
    const auto operation = Get(tokens, 0, kAlphaOperations);
    const auto first = Get(tokens, 1, kAlphaArguments);
    // Index 2 is the last one read here; a fourth token may be split off but has no effect, even
    // if unknown.
    const auto second = Get(tokens, 2, kAlphaArguments, GPU::kAlphaArgTexture);
    if (!operation || !first || !second)
        return std::nullopt;
    return GPU::AlphaOperation(*operation, *first, *second, 0);
}
