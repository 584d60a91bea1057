// The program's blitter, counting its conversions: every upload of a 32-bit
// picture into a texture goes through Convert, so the count tells how often
// a picture went up to the card.
#pragma once

#include "core/W32BlitterService.h"

#include <atomic>

class CountingBlitter : public W32BlitterService {
public:
    void Convert(const PixelBuffer* src, PixelBuffer* dst) override
    {
        ++converts;
        W32BlitterService::Convert(src, dst);
    }
    std::atomic<int> converts{0};
};
