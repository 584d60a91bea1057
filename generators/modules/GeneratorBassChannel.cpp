#include "generators/modules/GeneratorBassChannel.h"

#include "control/Channel.h"
#include "control/ControllerService.h"

#include <string>

std::optional<float> ReadGeneratorBass()
{
    static const std::wstring kAddress = L"audio:0:bass";
    if (Channel* bass = ControllerService::GetInstance()->FindChannel(kAddress))
        return bass->GetValue();
    return std::nullopt;
}
