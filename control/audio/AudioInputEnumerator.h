// The installable list of audio inputs; it owns its inputs, and deleting the
// enumerator deletes them (closing a device that is still open).
//
// W32AudioInputEnumerator lists the system's default capture device as its
// one input, or no input at all when no capture device can be opened (a
// machine without a sound card): the system then runs without audio.
#pragma once

#include "control/audio/AudioInput.h"
#include "core/Singleton.h"
#include "core/SimpleList.h"

class AudioInputEnumerator : public T_Installable<AudioInputEnumerator>, public T_SimpleList<AudioInput> {
public:
    AudioInputEnumerator() : T_SimpleList<AudioInput>(true, true) {}
};

class W32AudioInputEnumerator : public AudioInputEnumerator {
public:
    W32AudioInputEnumerator();
};
