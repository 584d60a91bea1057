/*
 * Gives a default-constructed pass the name "input_visual" as its first input.
 */
#include "effects/shader/FXPass.h"

FXPass::FXPass()
{
    inputs[0] = L"input_visual";
}
