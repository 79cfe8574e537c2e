#include "app/linux/mfc_tockwell_app.h"

wxIMPLEMENT_APP(tockwell::CMFCTockwellApp);
