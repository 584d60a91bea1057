// The installed camera enumerator: one DSCamera for each video input the
// capture backend lists, named uniquely after the device.
#pragma once

#include "sources/cameras/CameraEnumerator.h"

class DSCameraEnumerator : public CameraEnumerator {
public:
    ~DSCameraEnumerator() override;

    void Boot() override;
    // Adds the devices whose path is not listed yet.
    bool Enumerate() override;
    void ReleaseAll() override;
};
