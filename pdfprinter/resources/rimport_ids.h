// Numbers of the texts of the settings import and the dispatcher's house-keeping.
#pragma once

#define IDS_SERVER_VERSION_DIFFERS 10069   // ^1 server, ^2 this package, ^3 the server's, ^4 full title (Yes/No)
#define IDS_LEFTOVER_JOBS 10085            // ^1 application title (Yes/No)
#define IDS_IMPORT_REFUSED_ENTRIES 10961   // ^1 path of a settings file, ^2 number of entries not taken
