// Texts of the installation records: the logon start of the dispatcher, the names of the links in
// the package's program group and of a printer's Send To link (qfx_ids.h includes this file;
// install.rc holds the texts).
#pragma once

#define IDS_RUN_ENTRY_FAILED 10068  // ^1 application title, ^2 dispatcher title
#define IDS_LINK_README 10007       // ^1 application title
#define IDS_LINK_UNINSTALL 10008    // ^1 application title
#define IDS_LINK_PDF_FILES 10070    // ^1 application title
#define IDS_LINK_SAMPLE 10071
#define IDS_LINK_HELP 10536         // ^1 application title
#define IDS_LINK_SERVER_PRINTER 10080  // ^1 the printer's share name, ^2 its print server

#ifndef RC_INVOKED
// Every text number above, for the test that the library holds them all.
inline constexpr unsigned kInstallTextIds[] = {IDS_RUN_ENTRY_FAILED, IDS_LINK_README,  IDS_LINK_UNINSTALL,
                                               IDS_LINK_PDF_FILES,   IDS_LINK_SAMPLE,  IDS_LINK_HELP,
                                               IDS_LINK_SERVER_PRINTER};
#endif
