#include "ui/shell/BootApp.h"

wxIMPLEMENT_APP(BootApp);
