// The one place that lists the built-in effects: a new one is a row here.
#include "effects/ComicProcessor.h"
#include "effects/ContrastProcessor.h"
#include "effects/EarthQuakeProcessor.h"
#include "effects/EffectLibrary.h"
#include "effects/InvertProcessor.h"
#include "effects/IrisationProcessor.h"
#include "effects/KaleidoProcessor.h"
#include "effects/LarsenSimpleProcessor.h"
#include "effects/MirrorProcessor.h"
#include "effects/MotionBlurProcessor.h"
#include "effects/RGBCycleProcessor.h"
#include "effects/RotoZoomProcessor.h"
#include "effects/SplitScrollingProcessor.h"
#include "effects/StripsProcessor.h"
#include "effects/StroboscopeProcessor.h"
#include "effects/TilingProcessor.h"
#include "effects/TwirlFeedbackProcessor.h"

// Constructs one object of each effect class and passes it to the library, keeping no pointer
// itself. The bitmap cache should exist before this runs: the Effect constructor asks it for the
// thumbnail once and keeps the answer, so a null stays null.
void AddBuiltInEffectsToLibrary(EffectLibrary* library)
{
    // Checked before the first new, so without a library no effect is left lacking an owner.
    if (!library)
        return;
    // The text is the category, not the effect's name. Rows meant to share a category repeat its
    // exact spelling, as Tiling, Kaleido, SplitScrolling and Mirror do with "Split".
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
    library->AddEffect(new Contrast, L"Color");
}
