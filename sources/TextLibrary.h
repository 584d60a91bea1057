// The Flash movies that show a cell's text: the "*.swf" files of the folder
// "bin:texts", listed once at start-up.
#pragma once

#include "core/files/Path.h"
#include "core/SimpleList.h"
#include "core/Singleton.h"

#include <string>

class TextLibrary : public T_SimpleList<Path>, public T_Singleton<TextLibrary> {
public:
    // Appends the text movies found (nothing listed before is removed); true.
    bool Scan();
    // The first text movie whose file name, extension included, is exactly
    // name (case counts), or null.
    Path* FindByName(const std::wstring& name);

private:
    friend class T_Singleton<TextLibrary>;
    TextLibrary() : T_SimpleList<Path>(true, false) {}
};
