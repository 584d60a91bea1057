// Every picture of the skin archive with its size: the skin tool draws from
// this table and the window layout sizes its controls by it. The numbered
// sequences are one row each. Pictures with transparent parts, which their
// controls draw with the mask over the control's background, are marked
// masked: GIFs then have a transparent index, PNGs an alpha channel.
//
// Geometry that the controls fix and the pictures keep:
// - banks/background.jpg: the LED digits go at (22, 6) and (37, 6); a click
//   above y = 16 steps up, below it down.
// - skin/level-bar.png lies over 21 bars of 3 by 11 at (4 + 7i, 1); the
//   meter is the picture's size.
// - effects/effect_small.png fits inside a cell's bottom-right 18 pixels.
// - buttons/: every toggle and its disabled picture modes-empty.jpg share
//   one size, the toggle's.
// - The crossfader is as high as its thumb, a progress bar as high as its
//   centre piece; the segment editor is its track and cursors high, the
//   mask editor its bar and both cursor rows.
#pragma once

#include <string>
#include <vector>

struct SkinPictureRow {
    const char* controls; // layout names that show it, or its use
    const char* entry;    // under "bitmaps/"; "%d" stands for a sequence's numbers
    int first, last;      // the sequence's numbers; 0 and 0 for a single picture
    int width, height;
    bool masked;
};

// clang-format off
inline const SkinPictureRow kSkinPictures[] = {
    {"ID_AUDIO_MICRO", "skin/micro.png", 0, 0, 16, 16, false},
    {"ID_DECKB_LOGO", "skin/dravon.gif", 0, 0, 104, 24, false},
    {"ID_DECKB_VERSION", "skin/version.gif", 0, 0, 104, 12, false},
    {"ID_DECKA_LOGO", "skin/sorvex.gif", 0, 0, 104, 24, false},
    {"ID_BRIGHTNESS_BMP", "skin/brightness.gif", 0, 0, 16, 16, false},
    {"ID_CONTRAST_BMP", "skin/contrast.gif", 0, 0, 16, 16, false},
    {"ID_PAVO_LOGO", "skin/pavo.gif", 0, 0, 160, 40, false},
    {"ID_STARTUP_BITMAP", "skin/sidebar.jpg", 0, 0, 140, 300, false},
    {"VexCell edit mark", "skin/celledit.png", 0, 0, 12, 12, true},
    {"ID_AUDIO_MONITOR", "skin/level-bar.png", 0, 0, 151, 13, true},
    {"ID_EFFECT_TREE", "skin/effects.png", 0, 0, 16, 16, true},
    {"ID_SOURCE_TREE cameras", "skin/cameras.png", 0, 0, 16, 16, true},
    {"ID_SOURCE_TREE generators", "skin/generators.png", 0, 0, 16, 16, true},
    {"ID_SOURCE_TREE texts", "skin/texts.png", 0, 0, 16, 16, true},

    {"ID_CP_BLENDING_MIX", "buttons/blnd-mix-on.jpg", 0, 0, 44, 18, false},
    {"ID_CP_BLENDING_MIX", "buttons/blnd-mix-off.jpg", 0, 0, 44, 18, false},
    {"ID_CP_BLENDING_ADD", "buttons/blnd-add-on.jpg", 0, 0, 44, 18, false},
    {"ID_CP_BLENDING_ADD", "buttons/blnd-add-off.jpg", 0, 0, 44, 18, false},
    {"ID_CP_BLENDING_SUB", "buttons/blnd-subs-on.jpg", 0, 0, 44, 18, false},
    {"ID_CP_BLENDING_SUB", "buttons/blnd-subs-off.jpg", 0, 0, 44, 18, false},
    {"ID_CP_BLENDING_MULT", "buttons/blnd-mult-on.jpg", 0, 0, 44, 18, false},
    {"ID_CP_BLENDING_MULT", "buttons/blnd-mult-off.jpg", 0, 0, 44, 18, false},
    {"ID_CP_BLENDING_MAX", "buttons/blnd-max-on.jpg", 0, 0, 44, 18, false},
    {"ID_CP_BLENDING_MAX", "buttons/blnd-max-off.jpg", 0, 0, 44, 18, false},
    {"ID_CP_BLENDING_MIN", "buttons/blnd-min-on.jpg", 0, 0, 44, 18, false},
    {"ID_CP_BLENDING_MIN", "buttons/blnd-min-off.jpg", 0, 0, 44, 18, false},
    {"ID_CP_MASKING_NONE", "buttons/msk-none-on.jpg", 0, 0, 44, 18, false},
    {"ID_CP_MASKING_NONE", "buttons/msk-none-off.jpg", 0, 0, 44, 18, false},
    {"ID_CP_MASKING_LUMA", "buttons/msk-lum-on.jpg", 0, 0, 44, 18, false},
    {"ID_CP_MASKING_LUMA", "buttons/msk-lum-off.jpg", 0, 0, 44, 18, false},
    {"ID_CP_MASKING_CHROMA", "buttons/msk-chro-on.jpg", 0, 0, 44, 18, false},
    {"ID_CP_MASKING_CHROMA", "buttons/msk-chro-off.jpg", 0, 0, 44, 18, false},
    {"ID_CP_PLAYMODE_ONCE", "buttons/plb-one-on.jpg", 0, 0, 44, 18, false},
    {"ID_CP_PLAYMODE_ONCE", "buttons/plb-one-off.jpg", 0, 0, 44, 18, false},
    {"ID_CP_PLAYMODE_LOOP", "buttons/plb-loop-on.jpg", 0, 0, 44, 18, false},
    {"ID_CP_PLAYMODE_LOOP", "buttons/plb-loop-off.jpg", 0, 0, 44, 18, false},
    {"ID_CP_PLAYMODE_PONG", "buttons/plb-pingp-on.jpg", 0, 0, 44, 18, false},
    {"ID_CP_PLAYMODE_PONG", "buttons/plb-pingp-off.jpg", 0, 0, 44, 18, false},
    {"ID_DECKA_LATCH ID_DECKB_LATCH", "buttons/latch-on.jpg", 0, 0, 44, 18, false},
    {"ID_DECKA_LATCH ID_DECKB_LATCH", "buttons/latch-off.jpg", 0, 0, 44, 18, false},
    {"ID_DECKA_AUTO ID_DECKB_AUTO", "buttons/auto-on.jpg", 0, 0, 44, 18, false},
    {"ID_DECKA_AUTO ID_DECKB_AUTO", "buttons/auto-off.jpg", 0, 0, 44, 18, false},
    {"ID_DECKA_SYNC ID_DECKB_SYNC", "buttons/sync-on.jpg", 0, 0, 44, 18, false},
    {"ID_DECKA_SYNC ID_DECKB_SYNC", "buttons/sync-off.jpg", 0, 0, 44, 18, false},
    {"ID_MASTER_FX_ON", "buttons/fxon-on.jpg", 0, 0, 44, 18, false},
    {"ID_MASTER_FX_ON", "buttons/fxon-off.jpg", 0, 0, 44, 18, false},
    {"every toggle, disabled", "buttons/modes-empty.jpg", 0, 0, 44, 18, false},
    {"ID_TRASH", "buttons/trash.jpg", 0, 0, 40, 40, false},

    {"ID_DECKA_BANK ID_DECKB_BANK", "banks/led_%d.jpg", 1, 10, 13, 20, false},
    {"ID_DECKA_BANK ID_DECKB_BANK", "banks/background.jpg", 0, 0, 58, 32, false},
    {"ID_PROGRESS_WHEEL", "wheel/%d.png", 0, 18, 24, 24, true},
    {"knobs: ID_DECKA_FX1 ... ID_MASTER_MIX, brightness, contrast", "rotary/%d.gif", 0, 21, 32, 32, true},

    {"ID_SLIDER", "mixerslider/center.gif", 0, 0, 8, 16, true},
    {"ID_SLIDER", "mixerslider/left.gif", 0, 0, 1, 16, true},
    {"ID_SLIDER", "mixerslider/right.gif", 0, 0, 1, 16, true},
    {"ID_SLIDER", "mixerslider/l_end.gif", 0, 0, 6, 16, true},
    {"ID_SLIDER", "mixerslider/r_end.gif", 0, 0, 6, 16, true},
    {"ID_SLIDER", "mixerslider/thumb.gif", 0, 0, 16, 28, true},

    {"position, speed and volume bars", "progressbar/left.gif", 0, 0, 5, 12, true},
    {"position, speed and volume bars", "progressbar/right.gif", 0, 0, 5, 12, true},
    {"position, speed and volume bars", "progressbar/center.gif", 0, 0, 1, 12, true},
    {"position, speed and volume bars", "progressbar/thumb.gif", 0, 0, 7, 12, true},
    {"ID_DECKA_MOVIESPEED ID_DECKB_MOVIESPEED", "progressbar/speedone.gif", 0, 0, 7, 12, true},

    {"ID_CP_SEGMENT", "playbackcontrol/begin_frame.png", 0, 0, 9, 8, true},
    {"ID_CP_SEGMENT", "playbackcontrol/end_frame.png", 0, 0, 9, 8, true},
    {"ID_CP_SEGMENT", "playbackcontrol/left.gif", 0, 0, 4, 12, true},
    {"ID_CP_SEGMENT", "playbackcontrol/right.gif", 0, 0, 4, 12, true},
    {"ID_CP_SEGMENT", "playbackcontrol/center.gif", 0, 0, 1, 12, true},

    {"ID_CP_MASKING", "maskingcontrol/top_left_cursor.png", 0, 0, 8, 8, true},
    {"ID_CP_MASKING", "maskingcontrol/top_right_cursor.png", 0, 0, 8, 8, true},
    {"ID_CP_MASKING", "maskingcontrol/bottom_left_cursor.png", 0, 0, 8, 8, true},
    {"ID_CP_MASKING", "maskingcontrol/bottom_right_cursor.png", 0, 0, 8, 8, true},
    {"ID_CP_MASKING", "maskingcontrol/left.gif", 0, 0, 4, 16, true},
    {"ID_CP_MASKING", "maskingcontrol/right.gif", 0, 0, 4, 16, true},
    {"ID_CP_MASKING", "maskingcontrol/center.gif", 0, 0, 1, 16, false},

    {"splash window", "splash/image.jpg", 0, 0, 400, 300, false},
    {"program icon", "pavo_icon.png", 0, 0, 48, 48, true},

    {"effect thumbnails", "effects/Motion Blur.jpg", 0, 0, 64, 48, false},
    {"effect thumbnails", "effects/Invert.jpg", 0, 0, 64, 48, false},
    {"effect thumbnails", "effects/Strips.jpg", 0, 0, 64, 48, false},
    {"effect thumbnails", "effects/RGB Cycle.jpg", 0, 0, 64, 48, false},
    {"effect thumbnails", "effects/Stroboscope.jpg", 0, 0, 64, 48, false},
    {"effect thumbnails", "effects/Tiling.jpg", 0, 0, 64, 48, false},
    {"effect thumbnails", "effects/Twirl Feedback.jpg", 0, 0, 64, 48, false},
    {"effect thumbnails", "effects/RotoZoom.jpg", 0, 0, 64, 48, false},
    {"effect thumbnails", "effects/Kaleido.jpg", 0, 0, 64, 48, false},
    {"effect thumbnails", "effects/Split Scrolling.jpg", 0, 0, 64, 48, false},
    {"effect thumbnails", "effects/Irisation.jpg", 0, 0, 64, 48, false},
    {"effect thumbnails", "effects/Mirror.jpg", 0, 0, 64, 48, false},
    {"effect thumbnails", "effects/EarthQuake.jpg", 0, 0, 64, 48, false},
    {"effect thumbnails", "effects/Larsen.jpg", 0, 0, 64, 48, false},
    {"effect thumbnails", "effects/Comic.jpg", 0, 0, 64, 48, false},
    {"effect thumbnails", "effects/Contrast.jpg", 0, 0, 64, 48, false},
    {"effect thumbnails", "effects/Swing Tile.jpg", 0, 0, 64, 48, false},
    {"effect thumbnails", "effects/Trail Cube.jpg", 0, 0, 64, 48, false},
    {"effect thumbnails", "effects/Warm Tint.jpg", 0, 0, 64, 48, false},
    {"cells with an effect", "effects/effect_small.png", 0, 0, 14, 14, true},
};
// clang-format on

struct SkinPicture {
    std::string entry; // the archive entry, "bitmaps/..."
    int width, height;
    bool masked;
    int number; // in its sequence; -1 for a single picture
};

// The table's rows with every sequence written out, in table order.
inline std::vector<SkinPicture> SkinPictures()
{
    std::vector<SkinPicture> pictures;
    for (const SkinPictureRow& row : kSkinPictures) {
        const std::string entry = std::string("bitmaps/") + row.entry;
        const std::size_t mark = entry.find("%d");
        if (mark == std::string::npos) {
            pictures.push_back({entry, row.width, row.height, row.masked, -1});
            continue;
        }
        for (int n = row.first; n <= row.last; ++n)
            pictures.push_back({entry.substr(0, mark) + std::to_string(n) + entry.substr(mark + 2), row.width,
                                row.height, row.masked, n});
    }
    return pictures;
}
