// The skin's bitmaps by path: each is loaded once through the installed
// resources service and kept until the cache is deleted with the other
// singletons at exit. A path whose resource is missing or does not decode is
// tried again on every call.
//
// Contract: user-interface thread only (bitmaps are toolkit objects). The
// cache owns its bitmaps: callers never delete them.
#pragma once

#include "core/Singleton.h"

#include <string>
#include <unordered_map>

class Path;
class wxBitmap;

class BitmapResourceService : public T_Singleton<BitmapResourceService> {
public:
    // The bitmap for the path's resolved text, or null.
    wxBitmap* GetBitmap(const Path& path);

private:
    friend class T_Singleton<BitmapResourceService>;
    BitmapResourceService();
    ~BitmapResourceService() override;

    std::unordered_map<std::wstring, wxBitmap*> m_bitmaps; // null: not loaded yet
};
