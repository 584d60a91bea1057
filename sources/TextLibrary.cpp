/*
 * Fills a list with copies of the text movie paths found in one folder and finds them again by
 * walking that list in order.
 */
#include "sources/TextLibrary.h"

#include "core/files/Dir.h"
#include "core/Trace.h"

bool TextLibrary::Scan()
{
    Dir folder(Path(L"bin:texts"));
    folder.Read(L"*.swf");
    IteratorPtr<Path> it(folder.CreateIterator());
    for (; !it->IsDone(); it->Next()) {
        // Copied because the folder's listing is local to this call.
        auto* text = new Path(*it->Current());
        Append(text);
        TraceDebug(L"Adding %ls", text->GetFullPath().c_str());
    }
    return true;
}

Path* TextLibrary::FindByName(const std::wstring& name)
{
    IteratorPtr<Path> it(CreateIterator());
    for (; !it->IsDone(); it->Next())
        if (it->Current()->GetFileName() == name)
            return it->Current();
    return nullptr;
}
