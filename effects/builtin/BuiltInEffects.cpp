// The one place that lists the built-in effects: a new one is a row here.
#include "effects/builtin/ComicProcessor.h"
#include "effects/builtin/ContrastProcessor.h"
#include "effects/builtin/EarthQuakeProcessor.h"
#include "effects/EffectLibrary.h"
#include "effects/builtin/InvertProcessor.h"
#include "effects/builtin/IrisationProcessor.h"
#include "effects/builtin/KaleidoProcessor.h"
#include "effects/builtin/LarsenSimpleProcessor.h"
#include "effects/builtin/MirrorProcessor.h"
#include "effects/builtin/MotionBlurProcessor.h"
#include "effects/builtin/RGBCycleProcessor.h"
#include "effects/builtin/RotoZoomProcessor.h"
#include "effects/builtin/SplitScrollingProcessor.h"
#include "effects/builtin/StripsProcessor.h"
#include "effects/builtin/StroboscopeProcessor.h"
#include "effects/builtin/TilingProcessor.h"
#include "effects/builtin/TwirlFeedbackProcessor.h"

// Constructs one object for each built-in effect and hands it to the library together with a
// category name. No pointer is kept here, so after the call the objects can be reached only
// through the library. A second call on the same library would construct the whole set again and
// offer it once more.
void AddBuiltInEffectsToLibrary(EffectLibrary* library)
{
    // Tested before the first new, so a null library costs no allocation.
    if (!library)
        return;
    library->AddEffect(new MotionBlur, L"Blur");
    library->AddEffect(new Invert, L"Color");
    library->AddEffect(new Strips, L"Artistic");
    library->AddEffect(new RGBCycle, L"Color");
    library->AddEffect(new Stroboscope, L"Artistic");
    library->AddEffect(new Tiling, L"Split");
    library->AddEffect(new TwirlFeedback, L"Artistic");
    library->AddEffect(new RotoZoom, L"3D");
    library->AddEffect(new Kaleido, L"Split");
    library->AddEffect(new SplitScrolling, L"Split");
    library->AddEffect(new Irisation, L"Artistic");
    library->AddEffect(new Mirror, L"Split");
    library->AddEffect(new EarthQuake, L"Artistic");
    library->AddEffect(new LarsenSimple, L"Artistic");
    library->AddEffect(new Comic, L"Artistic");
    // Contrast reads the device level in its constructor, so the GPU level service has to be up
    // before this row runs; without it the effect settles on required level 0.
    library->AddEffect(new Contrast, L"Color");
}
