// Feeds arbitrary bytes to the still-image loaders as a picture file: the
// first byte picks the format (JPEG, BMP, GIF or PNG: the file's extension
// and the loader), the rest is the file, which that still-image loader opens
// and converts to a frame as a cell's picture would be. wx's own log
// messages are dropped. Any crash, hang, leak or undefined
// behaviour is a finding.
#include "fuzz/FuzzSetUp.h"

#include "core/pixels/BlitterService.h"
#include "core/files/Path.h"
#include "core/system/SysThread.h"
#include "core/files/VexWxResourcesService.h"
#include "core/pixels/W32BlitterService.h"
#include "core/system/WXWSysThreadExecuter.h"
#include "sources/stills/ImageLoaders.h"
#include "sources/VisualSource.h"
#include "sources/VisualSourceService.h"


#include <cstdint>
#include <memory>

namespace {

FuzzFolder* folder = nullptr;
StillImageLoader* loaders[4] = {};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    folder = &StartPictureFuzzing();
    BlitterService::Install(new W32BlitterService);
    SysThreadExecuter::Install(new WXWSysThreadExecuter);
    VexWxResourcesService::Install();
    VisualSourceService::GetInstance();
    loaders[0] = new JPEGLoader;
    loaders[1] = new BMPLoader;
    loaders[2] = new GIFLoader;
    loaders[3] = new PNGLoader;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    static const char* const kNames[] = {"fuzz.jpg", "fuzz.bmp", "fuzz.gif", "fuzz.png"};
    const int format = data[0] % 4;
    const char* name = kNames[format];
    if (!WriteFuzzFile(folder->File(name), data + 1, size - 1))
        return 0;
    Path path(folder->WideFile(name), true);
    std::unique_ptr<VisualSource> source(loaders[format]->CreateSource(path));
    if (!source)
        return 0;
    if (source->Open())
        source->GetFrame();
    source->CloseIfOpen();
    return 0;
}
