/*
 * Turns a help topic number into the text to show for it, by position in one fixed table and then
 * through the wxWidgets translation catalogue. The controls keep bare numbers, so the order of the
 * table is part of the interface: a text inserted in the middle shifts the topics after it onto
 * the wrong controls. New texts belong at the end, together with a higher kHelpTopicCount. The
 * array has exactly that size, so an entry too many does not compile, while one too few compiles
 * and leaves a null pointer in the last place.
 */
#include "ui/HelpText.h"

#include <wx/translation.h>

namespace {

// Topic n is entry n - 1. The English texts are the translation keys.
const wchar_t* const kTexts[kHelpTopicCount] = {
    L"Cell: drag and drop clips here.\n\nHold the cell down with the mouse, its key or its pad on the controller to play it; it stops when you let go.  With LATCH on, a click plays it and it keeps playing.  Right-click and hold to see cell menu options.",
    L"With Latch on, a cell goes on playing after you let go of the mouse, its key or its controller pad; with Latch off, it stops as soon as you let go.\n\nThe LATCH button on the controller, or F7 (deck A) or F8 (deck B) on the keyboard, switches it too.",
    L"Automation Mode: switch automatically visuals following to the tempo.\n\nPress F9 (deck A) or F10 (deck B) on the keyboard to switch it too.",
    L"If Sync is activated, the playback of the cells will be synchronized to the tempo of the session (the bpm in the status line at the bottom of the window).\n\nPress F11 (deck A) or F12 (deck B) on the keyboard to switch it too.",
    L"Effect Parameter:  sets the effect parameter value for the clip.\n\nThe two effect parameters can be controlled with the PMTR1/PMTR2 knobs on the controller",
    L"Controls the brightness of the master mix output.\n\nYou can use the BRIGHT knob on the controller to adjust brightness.",
    L"Controls the contrast of the master mix output.\n\nYou can use the CONTRAST knob on the controller to adjust contrast.",
    L"Displays the current playback position of the clip.",
    L"Displays the current playback speed of the clip.\n\nYou can adjust the playback speed with the mouse or with the SPEED slider on the controller.",
    L"Preview display of master mix output.",
    L"Preview display of the deck",
    L"The crossfader allows you to mix the clips playing on the decks.  The resulting master mix will be displayed on the master",
    L"Deck Panel",
    L"Master Panel",
    L"The cell parameter panel allows you to set up cell parameters, such as default effect parameters, mask and copy modes.\n\nRight click on any cell to view and change its parameters",
    L"The trash",
    L"The bank selector can be used to switch between different banks of clips.  Click its upper half for the next bank or its lower half for the previous one, or rotate the BANK knob on the controller to switch banks.",
    L"Activates Mixing copy mode",
    L"Activates Addition copy mode",
    L"Activates Subtraction copy mode",
    L"Activates Multiplication copy mode",
    L"Activates Minimum copy mode",
    L"Activates Maximum copy mode",
    L"Deactivates masking mode",
    L"Activates Luminance masking mode",
    L"Activates Chrominance masking mode",
    L"Play the movie once and stop",
    L"Loops the movie",
    L"Play the movie back and forth",
    L"The default cell effect parameters allow you to set default values for the effect used on the selected cell.  These settings will be recalled each time the cell is triggered",
    L"Defines the center and width of the masking filter (Luma Key or Chroma Key).",
    L"This menu selects the effect to be applied to the master mix output.\n\nYou can use the MASTER FX knob on the controller to select the effect.",
    L"The master effect parameters can be adjusted with the PMTR1/PMTR2 knobs in the master section of the controller.",
    L"Master FX Mix defines how much of the master effect selected is applied to the master mix.\n\nYou can use the FX LEVEL knob on the controller to adjust the Master FX Mix.",
    L"Adjusts audio input volume.",
    L"Switches the master effect on and off.  While it is off the master effect, its knobs and its menu rest.\n\nPress M on the keyboard or the MASTER FX button on the controller to switch it too.",
};

} // namespace

// The text is looked up anew on every call and returned as a copy, so it follows the locale in
// force at that moment and the caller may keep it.
std::wstring HelpText(HelpTopic topic)
{
    // Topics count from 1, the array from 0. Topic 1 reads entry 0 and topic 36 reads entry 35,
    // while 0, 37 and negative numbers end here, before the subtraction could reach outside the
    // table.
    if (topic < 1 || topic > kHelpTopicCount)
        return std::wstring();
    // The English text itself is the key, so rewording an entry, even by a space, detaches it from
    // its translation until the catalogue is changed too. A key that the catalogue lacks comes
    // back unchanged, in English.
    return wxGetTranslation(kTexts[topic - 1]).ToStdWstring();
}
