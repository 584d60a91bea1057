#include "platform/win32/Process.h"
#include "ui/shell/BootApp.h"

wxIMPLEMENT_WX_THEME_SUPPORT
wxIMPLEMENT_APP_NO_MAIN(BootApp);

int main(int argc, char** argv)
{
    // Before the toolkit or any library starts a thread.
    win32::BoundAddressSpace();
    // What wxIMPLEMENT_APP's own main does.
    wxDISABLE_DEBUG_SUPPORT();
    return wxEntry(argc, argv);
}
