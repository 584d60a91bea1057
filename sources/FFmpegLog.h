// FFmpeg reports through one callback for the whole process. Everything of
// ours that calls FFmpeg installs the same hook, which sends warnings and
// worse to the debug trace; quieter messages are dropped.
#pragma once

// Installs the hook once; later calls, from any thread, do nothing.
void InstallFFmpegLogHook();

// While one lives on a thread, FFmpeg's refusal there of a picture for its
// claimed size (its image size check, which a decoder makes before it
// allocates the picture) is kept: the last size refused.
class RefusedPictureSizeCatcher {
public:
    RefusedPictureSizeCatcher();
    ~RefusedPictureSizeCatcher();
    RefusedPictureSizeCatcher(const RefusedPictureSizeCatcher&) = delete;
    RefusedPictureSizeCatcher& operator=(const RefusedPictureSizeCatcher&) = delete;

    // False while nothing was refused.
    bool Caught(unsigned& width, unsigned& height) const;

private:
    friend void NoteRefusedPictureSize(unsigned width, unsigned height);
    RefusedPictureSizeCatcher* m_outer;  // an enclosing catcher on the thread
    bool m_caught = false;
    unsigned m_width = 0, m_height = 0;
};

// Keeps a refused size in this thread's catcher, when there is one: FFmpeg's
// refusals come here, and so do those of the decoders' own picture limits.
void NoteRefusedPictureSize(unsigned width, unsigned height);
