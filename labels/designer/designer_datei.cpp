// The designer's layout-file commands: open, reload, save, save as, new layout, substitute layout,
// import, picture conversion, backup and the online collection. Not built yet: the commands do
// nothing so far.
#include "designer/designer.h"

void designer::mnu_neu_Click() {}
void designer::menu_externes_layouit_laden_Click() {}
void designer::Layout_speichern_Click() {}
void designer::Layout_speichern_unter_Click() {}
void designer::Layout_oeffnen_Click() {}
void designer::mnu_akt_layout_laden_Click() {}
void designer::cmd_SPEICHERN_Click() {}
void designer::cmd_layout_oeffnen_jetzt_Click() {}
void designer::cmd_info_Click() {}
void designer::mnu_import_layouts_Click() {}
void designer::mnu_konvert_old_bilder_in_new_bilder_Objects_Click() {}
void designer::Mnu_Org_layout_in_ersatz_layout_nach_Medi_anzahl_pruefung_konvertieren_Click() {}
void designer::mnu_online_layouts_download_Click() {}
void designer::mnu_Konfiguration_sichern_Click() {}
void designer::Layoutdatei_oeffnen() {}
