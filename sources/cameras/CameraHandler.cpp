/*
 * Resolves a camera path to a camera the enumerator already owns, and makes itself that camera's
 * loader.
 */
#include "sources/cameras/CameraHandler.h"

#include "sources/cameras/CameraEnumerator.h"

CameraHandler::CameraHandler() : VisualHandler(MakeFourCC("CAMH"), L"Camera handler") {}

VisualSource* CameraHandler::CreateSource(Path& path)
{
    static constexpr std::size_t kPrefixLength = 8; // "#camera:"
    CameraEnumerator* enumerator = CameraEnumerator::Get();
    const std::wstring& text = path.GetFullPath();
    // substr throws when its start lies past the end, so shorter paths leave here.
    if (!enumerator || text.size() < kPrefixLength)
        return nullptr;
    Camera* camera = enumerator->FindByName(text.substr(kPrefixLength));
    if (camera)
        camera->SetLoader(this);
    return camera;
}
