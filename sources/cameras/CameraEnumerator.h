// The cameras found on the machine. The installed enumerator owns them: it
// makes them when it enumerates and deletes them when it releases them or is
// deleted; nobody else deletes a camera.
#pragma once

#include "core/SimpleList.h"
#include "core/Singleton.h"
#include "sources/cameras/Camera.h"

#include <string>

class CameraEnumerator : public T_Installable<CameraEnumerator>, public T_SimpleList<Camera> {
public:
    CameraEnumerator() : T_SimpleList<Camera>(true, false) {}

    // Prepares the camera system and enumerates.
    virtual void Boot() = 0;
    // Adds the cameras not listed yet; false when the system cannot list them.
    virtual bool Enumerate() = 0;
    // Closes and deletes every camera and empties the list.
    virtual void ReleaseAll() = 0;

    // The first camera of exactly that name (case counts), or null.
    Camera* FindByName(const std::wstring& name);
};
