// Texts of the installation records: the logon start of the dispatcher (qfx_ids.h includes this
// file; install.rc holds the texts).
#pragma once

#define IDS_RUN_ENTRY_FAILED 10068  // ^1 application title, ^2 dispatcher title

#ifndef RC_INVOKED
// Every text number above, for the test that the library holds them all.
inline constexpr unsigned kInstallTextIds[] = {IDS_RUN_ENTRY_FAILED};
#endif
