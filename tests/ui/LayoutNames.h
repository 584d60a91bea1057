// The names that the code looks up in the window layout res/Pavo.xrc, as
// data for the layout tests: each window with its resource and the class
// that the calls made on it need, the menu items of the main window's
// commands, and the ranges that the preferences dialog takes from the
// layout.
#pragma once

// Constant tables that state what the code expects of the window layout, which the layout tests
// compare with the windows really loaded from it. A test loads a resource listed in
// kLayoutResources, picks the kLayoutNames rows that carry the same resource text, finds each
// window by its name and checks its class. The menu tables are held against the frame's menu bar,
// and the ranges against the controls of the preferences dialog. The tables are linked by their
// text alone, so a spelling has to agree between them and with the layout. Being inline constexpr,
// they need no source file and no start-up order.
struct LayoutName {
    // Compared as text with the entries of kLayoutResources; the class test passes over a row
    // whose resource is not listed there instead of failing. "ID_FRAME" also puts the row into the
    // geometry test, where the window must show on screen, have a size above zero and lie inside
    // the client area at 1010x750. Only the three trees behind the first notebook page are
    // excused, so a frame control that starts hidden cannot simply be added.
    const char* resource;  // the frame or dialog resource that holds it
    // XRCID turns this into the id that FindWindow searches for below the loaded window. XRCID
    // gives an unknown name a new id rather than failing, so a misspelt one shows up as a window
    // that is not found. A name that starts with "ID_" must also equal the window's own GetName();
    // "wxID_OK" does not start that way and skips this comparison. That name stands under both
    // ID_PREFERENCES and ID_ABOUT_DIALOG, so a name is only unique together with its resource.
    const char* name;      // the window's name in the layout
    // Looked up with wxClassInfo::FindClass, so it has to be the name under which wxWidgets'
    // run-time class information knows the class. The check is IsKindOf, which accepts derived
    // classes too: a row that asks for wxStaticText also holds for a subclass of it.
    const char* className; // what the window must be a kind of
};

// The tests load "ID_FRAME" as a frame and every other entry as a dialog, so a further frame
// resource would need a change in their Load as well. The entries also bound the search for used
// control classes: in the rows below, VexButton occurs only under ID_STARTUPDIALOG. The order has
// no meaning, since each resource is loaded and checked by itself.
inline constexpr const char* kLayoutResources[] = {"ID_FRAME", "ID_STARTUPDIALOG", "ID_PREFERENCES",
                                                   "ID_ABOUT_DIALOG"};

// clang-format off
inline constexpr LayoutName kLayoutNames[] = {
    {"ID_FRAME", "ID_SPLITTERWINDOW1", "PVSplitterWindow"},
    {"ID_FRAME", "ID_NOTEBOOK", "wxNotebook"},
    {"ID_FRAME", "ID_DIRCTRL", "VexFileBrowser"},
    {"ID_FRAME", "ID_EFFECT_TREE", "VexEffectLibrary"},
    {"ID_FRAME", "ID_SOURCE_TREE", "VexSourceLibrary"},
    {"ID_FRAME", "ID_VISUAL_TREE", "VexVisualLibrary"},
    {"ID_FRAME", "ID_DECKA_PANEL", "VexPanel"},
    {"ID_FRAME", "ID_DECKA_LOGO", "VexStaticBitmap"},
    {"ID_FRAME", "ID_DECKA_BANK", "VexBankWidget"},
    {"ID_FRAME", "ID_DECKA_LATCH", "VexToggleButton"},
    {"ID_FRAME", "ID_DECKA_AUTO", "VexToggleButton"},
    {"ID_FRAME", "ID_DECKA_SYNC", "VexToggleButton"},
    {"ID_FRAME", "ID_DECKA_CELL1", "VexCell"},
    {"ID_FRAME", "ID_DECKA_CELL2", "VexCell"},
    {"ID_FRAME", "ID_DECKA_CELL3", "VexCell"},
    {"ID_FRAME", "ID_DECKA_CELL4", "VexCell"},
    {"ID_FRAME", "ID_DECKA_CELL5", "VexCell"},
    {"ID_FRAME", "ID_DECKA_CELL6", "VexCell"},
    {"ID_FRAME", "ID_DECKA_CELL7", "VexCell"},
    {"ID_FRAME", "ID_DECKA_CELL8", "VexCell"},
    {"ID_FRAME", "ID_DECKA_CELL9", "VexCell"},
    {"ID_FRAME", "ID_DECKA_FX1", "VexRotaryButton"},
    {"ID_FRAME", "ID_DECKA_FX1_NAME", "wxStaticText"},
    {"ID_FRAME", "ID_DECKA_FX2", "VexRotaryButton"},
    {"ID_FRAME", "ID_DECKA_FX2_NAME", "wxStaticText"},
    {"ID_FRAME", "ID_DECKA_MOVIEPOS", "VexProgressBar"},
    {"ID_FRAME", "ID_DECKA_MOVIESPEED", "VexSpeedBar"},
    {"ID_FRAME", "ID_DECKA_PREVIEW", "VexDeckPreview"},
    {"ID_FRAME", "ID_DECKB_PANEL", "VexPanel"},
    {"ID_FRAME", "ID_DECKB_LOGO", "VexStaticBitmap"},
    {"ID_FRAME", "ID_DECKB_VERSION", "VexStaticBitmap"},
    {"ID_FRAME", "ID_DECKB_BANK", "VexBankWidget"},
    {"ID_FRAME", "ID_DECKB_LATCH", "VexToggleButton"},
    {"ID_FRAME", "ID_DECKB_AUTO", "VexToggleButton"},
    {"ID_FRAME", "ID_DECKB_SYNC", "VexToggleButton"},
    {"ID_FRAME", "ID_DECKB_CELL1", "VexCell"},
    {"ID_FRAME", "ID_DECKB_CELL2", "VexCell"},
    {"ID_FRAME", "ID_DECKB_CELL3", "VexCell"},
    {"ID_FRAME", "ID_DECKB_CELL4", "VexCell"},
    {"ID_FRAME", "ID_DECKB_CELL5", "VexCell"},
    {"ID_FRAME", "ID_DECKB_CELL6", "VexCell"},
    {"ID_FRAME", "ID_DECKB_CELL7", "VexCell"},
    {"ID_FRAME", "ID_DECKB_CELL8", "VexCell"},
    {"ID_FRAME", "ID_DECKB_CELL9", "VexCell"},
    {"ID_FRAME", "ID_DECKB_FX1", "VexRotaryButton"},
    {"ID_FRAME", "ID_DECKB_FX1_NAME", "wxStaticText"},
    {"ID_FRAME", "ID_DECKB_FX2", "VexRotaryButton"},
    {"ID_FRAME", "ID_DECKB_FX2_NAME", "wxStaticText"},
    {"ID_FRAME", "ID_DECKB_MOVIEPOS", "VexProgressBar"},
    {"ID_FRAME", "ID_DECKB_MOVIESPEED", "VexSpeedBar"},
    {"ID_FRAME", "ID_DECKB_PREVIEW", "VexDeckPreview"},
    {"ID_FRAME", "ID_PAVO_LOGO", "VexStaticBitmap"},
    {"ID_FRAME", "ID_PREVIEW_PANEL", "VexPanel"},
    {"ID_FRAME", "ID_PREVIEW", "VexDeckPreview"},
    {"ID_FRAME", "ID_SLIDER", "VexMixerSlider"},
    {"ID_FRAME", "ID_CHOICE", "VexEffectSelect"},
    {"ID_FRAME", "ID_MASTER_FX_ON", "VexToggleButton"},
    {"ID_FRAME", "ID_MASTER_FX1", "VexRotaryButton"},
    {"ID_FRAME", "ID_MASTER_FX1_NAME", "wxStaticText"},
    {"ID_FRAME", "ID_MASTER_FX2", "VexRotaryButton"},
    {"ID_FRAME", "ID_MASTER_FX2_NAME", "wxStaticText"},
    {"ID_FRAME", "ID_MASTER_MIX", "VexRotaryButton"},
    {"ID_FRAME", "ID_MASTER_MIX_TEXT", "wxStaticText"},
    {"ID_FRAME", "ID_BRIGHTNESS_SLIDER", "VexRotaryButton"},
    {"ID_FRAME", "ID_BRIGHTNESS_BMP", "VexStaticBitmap"},
    {"ID_FRAME", "ID_CONTRAST_SLIDER", "VexRotaryButton"},
    {"ID_FRAME", "ID_CONTRAST_BMP", "VexStaticBitmap"},
    {"ID_FRAME", "ID_PROGRESS_WHEEL", "VexProgressWheel"},
    {"ID_FRAME", "ID_TRASH", "VexTrashButton"},
    {"ID_FRAME", "ID_AUDIO_MICRO", "VexStaticBitmap"},
    {"ID_FRAME", "ID_VOLUME_SLIDER", "PVVolumeSlider"},
    {"ID_FRAME", "ID_AUDIO_MONITOR", "VexAudioMonitor"},
    {"ID_FRAME", "ID_CP_PANEL", "CellParamPanel"},
    {"ID_FRAME", "ID_CP_PREVIEW", "VexStaticBitmap"},
    {"ID_FRAME", "ID_CP_BLENDING_LABEL", "wxStaticText"},
    {"ID_FRAME", "ID_CP_BLENDING_MIX", "VexToggleButton"},
    {"ID_FRAME", "ID_CP_BLENDING_ADD", "VexToggleButton"},
    {"ID_FRAME", "ID_CP_BLENDING_SUB", "VexToggleButton"},
    {"ID_FRAME", "ID_CP_BLENDING_MULT", "VexToggleButton"},
    {"ID_FRAME", "ID_CP_BLENDING_MAX", "VexToggleButton"},
    {"ID_FRAME", "ID_CP_BLENDING_MIN", "VexToggleButton"},
    {"ID_FRAME", "ID_CP_MASKING_LABEL", "wxStaticText"},
    {"ID_FRAME", "ID_CP_MASKING_NONE", "VexToggleButton"},
    {"ID_FRAME", "ID_CP_MASKING_LUMA", "VexToggleButton"},
    {"ID_FRAME", "ID_CP_MASKING_CHROMA", "VexToggleButton"},
    {"ID_FRAME", "ID_CP_MASKING", "PVMaskingControl"},
    {"ID_FRAME", "ID_CP_MASKING_PTEXT", "wxStaticText"},
    {"ID_FRAME", "ID_CP_PLAYMODE_LABEL", "wxStaticText"},
    {"ID_FRAME", "ID_CP_PLAYMODE_ONCE", "VexToggleButton"},
    {"ID_FRAME", "ID_CP_PLAYMODE_LOOP", "VexToggleButton"},
    {"ID_FRAME", "ID_CP_PLAYMODE_PONG", "VexToggleButton"},
    {"ID_FRAME", "ID_CP_SEGMENT", "PVPlaybackControl"},
    {"ID_FRAME", "ID_CP_EFFECT_NAME", "wxStaticText"},
    {"ID_FRAME", "ID_CP_EFFECT_ICON", "VexStaticBitmap"},
    {"ID_FRAME", "ID_CP_EFFECT_PARAM1", "VexRotaryButton"},
    {"ID_FRAME", "ID_CP_EFFECT_PARAM1_NAME", "wxStaticText"},
    {"ID_FRAME", "ID_CP_EFFECT_PARAM2", "VexRotaryButton"},
    {"ID_FRAME", "ID_CP_EFFECT_PARAM2_NAME", "wxStaticText"},
    {"ID_FRAME", "ID_CP_TEXT", "wxTextCtrl"},
    {"ID_FRAME", "ID_CP_TEXT_LABEL", "wxStaticText"},
    {"ID_FRAME", "ID_INFO_ZONE", "VexInformationZone"},
    {"ID_STARTUPDIALOG", "ID_STARTUP_NEW", "VexButton"},
    {"ID_STARTUPDIALOG", "ID_STARTUP_OPEN", "VexButton"},
    {"ID_STARTUPDIALOG", "ID_STARTUP_LAST", "VexButton"},
    {"ID_STARTUPDIALOG", "ID_STARTUP_BITMAP", "wxStaticBitmap"},
    {"ID_STARTUPDIALOG", "ID_STARTUP_LABEL", "wxStaticText"},
    {"ID_STARTUPDIALOG", "ID_STARTUP_NEWLABEL", "wxStaticText"},
    {"ID_STARTUPDIALOG", "ID_STARTUP_OPENLABEL", "wxStaticText"},
    {"ID_STARTUPDIALOG", "ID_STARTUP_LASTLABEL", "wxStaticText"},
    {"ID_PREFERENCES", "ID_PREFS_BACKGROUND", "wxTextCtrl"},
    {"ID_PREFERENCES", "ID_PREFS_BGSELECT", "wxButton"},
    {"ID_PREFERENCES", "ID_PREFS_MONITORS", "wxChoice"},
    {"ID_PREFERENCES", "ID_PREFS_RESOLUTIONS", "wxChoice"},
    {"ID_PREFERENCES", "ID_PREFS_EXCLUSIVE", "wxCheckBox"},
    {"ID_PREFERENCES", "ID_PREFS_DISABLEBRIGHTNESS", "wxCheckBox"},
    {"ID_PREFERENCES", "ID_PREFS_COPYONA", "wxCheckBox"},
    {"ID_PREFERENCES", "ID_PREFS_BEATCOUNT", "wxSpinCtrl"},
    {"ID_PREFERENCES", "ID_PREFS_SLIDESHOWTIME", "wxSpinCtrl"},
    {"ID_PREFERENCES", "ID_PREFS_GPULEVEL", "wxStaticText"},
    {"ID_PREFERENCES", "ID_PREFS_PREVIEW_Q", "wxSlider"},
    {"ID_PREFERENCES", "ID_PREFS_QTSOUND", "wxCheckBox"},
    {"ID_PREFERENCES", "ID_PREFS_TRANSITION2", "wxChoice"},
    {"ID_PREFERENCES", "ID_PREFS_TRANSITION3", "wxChoice"},
    {"ID_PREFERENCES", "ID_PREFS_CTRL_STATUS", "wxStaticText"},
    {"ID_PREFERENCES", "ID_PREFS_CTRL_FIRMWARE", "wxStaticText"},
    {"ID_PREFERENCES", "ID_PREFS_LCDCONTRAST", "wxSlider"},
    {"ID_PREFERENCES", "ID_PREFS_SCRATCHSENSITIVITY", "wxSlider"},
    {"ID_PREFERENCES", "ID_PREFS_SLIDESENSITIVITY", "wxSlider"},
    {"ID_PREFERENCES", "ID_PREFS_PURGE_TIMER_ENABLE", "wxCheckBox"},
    {"ID_PREFERENCES", "ID_PREFS_PURGE_TIMER", "wxSpinCtrl"},
    {"ID_PREFERENCES", "ID_PREFS_PURGE_MEMORY_ENABLE", "wxCheckBox"},
    {"ID_PREFERENCES", "ID_PREFS_PURGE_MEMORY", "wxSpinCtrl"},
    {"ID_PREFERENCES", "wxID_OK", "wxButton"},
    {"ID_PREFERENCES", "wxID_CANCEL", "wxButton"},
    {"ID_ABOUT_DIALOG", "ID_ABOUT_ICON", "wxStaticBitmap"},
    {"ID_ABOUT_DIALOG", "ID_ABOUT_LABEL_1", "wxStaticText"},
    {"ID_ABOUT_DIALOG", "ID_ABOUT_LABEL2", "wxStaticText"},
    {"ID_ABOUT_DIALOG", "wxID_OK", "wxButton"},
};
// clang-format on

// The main window's menu commands.
inline constexpr const char* kLayoutMenuItems[] = {
    "ID_QUIT", "ID_NEW", "ID_LOAD", "ID_SAVE", "ID_SAVEAS", "ID_PREFERENCE_MENU", "ID_MENU_FULLSCREEN",
    "ID_MENU_PURGE", "ID_MENU_CLEARBG", "ID_MENU_CUTCELL", "ID_MENU_COPYCELL", "ID_MENU_PASTECELL",
    "ID_MENU_DOCSTARTED", "ID_MENU_DOCDOC", "ID_MENU_DOCRELEASE", "ID_MENU_SITE", "ID_MENU_ABOUT",
};

// The first menu from the top; nullptr stands for the one separator, after
// which the recent projects are inserted.
inline constexpr const char* kLayoutFirstMenu[] = {
    "ID_NEW", "ID_LOAD", "ID_SAVE", "ID_SAVEAS", "ID_PREFERENCE_MENU", nullptr, "ID_QUIT",
};

// One control with the limits that the layout must give it. The test reads the limits from the
// loaded control and wants both ends to be equal, so a range that is merely narrower or wider
// fails too.
struct LayoutRange {
    // Searched for in ID_PREFERENCES alone, which is why there is no resource field here. A window
    // that is neither a wxSpinCtrl nor a wxSlider is reported as having no range.
    const char* name; // a spin control or a slider of the preferences dialog
    // Both ends are included: 0 and 3 give a slider four positions, 0, 1, 2 and 3.
    int min, max;
};

// A limit changed in the layout has to be changed here as well, as the test compares the two. The
// spin controls all start at 1, so none of them can be set to zero, while the sliders all start at
// 0. Each control listed here also has a row in kLayoutNames, which checks its class.
inline constexpr LayoutRange kLayoutRanges[] = {
    {"ID_PREFS_PREVIEW_Q", 0, 3},
    {"ID_PREFS_BEATCOUNT", 1, 64},
    {"ID_PREFS_SLIDESHOWTIME", 1, 3600},
    {"ID_PREFS_PURGE_TIMER", 1, 240},
    {"ID_PREFS_PURGE_MEMORY", 1, 4096},
    {"ID_PREFS_LCDCONTRAST", 0, 127}, // a 7-bit controller value
    {"ID_PREFS_SCRATCHSENSITIVITY", 0, 100},
    {"ID_PREFS_SLIDESENSITIVITY", 0, 100},
};
