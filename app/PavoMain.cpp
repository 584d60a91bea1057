#include "ui/BootApp.h"

wxIMPLEMENT_APP(BootApp);
