// The loader of AVI, QuickTime and MPEG-family files played through FFmpeg.
// Every player it creates takes the loader's MPEG-family option, which the
// start-up sequence sets through the visual source service.
#pragma once

#include "sources/VisualHandler.h"

class FFMPEGMovieLoader : public MovieLoader {
public:
    // The MPEG-family option true; FFmpeg's messages go to the debug trace.
    FFMPEGMovieLoader();

    VisualSource* CreateSource(Path& path) override;
    bool Accepts(MediaKind kind) override;

    void SetMpegFamilyOption(bool option) { m_mpegFamily = option; }
    bool GetMpegFamilyOption() const { return m_mpegFamily; }
    // With QuickTime sound wanted, QuickTime files with sound are left to
    // the QuickTime player; the option is shared by every player.
    static void SetQuickTimeAudioAllowed(bool allowed);

private:
    bool m_mpegFamily = true;
};
