// Numbers of the texts, icons and dialogs of the resource library qfxr232. Code refers to texts
// only through these names; every IDS_ name must have a text in qfxr232.rc (a test checks it).
#pragma once

// Texts read as values.
#define IDS_DISPATCHER_TITLE 10006     // ^1 application title
#define IDS_DEFAULT_PAPER 10046        // decimal paper number
#define IDS_DEFAULT_FONT_FACE 10047
#define IDS_HELP_FILE_NAME 10049
#define IDS_PRODUCT_NUMBER 10060       // decimal number
#define IDS_JOBS_FOLDER_NAME 10084     // ^1 application title
#define IDS_AUTOSAVE_FOLDER_NAME 10086
#define IDS_URL_HOME 10331
#define IDS_URL_SUPPORT 10428
#define IDS_APP_TITLE 10430
#define IDS_APP_TITLE_FULL 10431
#define IDS_DRIVER_NAME 10432
#define IDS_PRINTER_NAME 10433
#define IDS_PORT_NAME 10434
#define IDS_COMPANY_NAME 10435
#define IDS_COPYRIGHT 10436

// Message texts.
#define IDS_INTERNAL_ERROR 10009       // ^1 what failed
#define IDS_PRESENT 10010              // presence test of the texts; also the no-text box
#define IDS_CALL_FAILED 10025          // ^1 function name, ^2 system error text
#define IDS_DETAILS_BUTTON 10648       // caption of the details button (at most 79 characters)
#define IDS_ERROR_NUMBERS 10703        // ^1, ^2 signed numbers

// Icons and dialog templates.
#define IDI_QF_11 11
#define IDI_QF_14 14
#define IDI_QF_15 15
#define IDI_QF_16 16
#define IDI_QF_18 18
#define IDI_QF_19 19
#define IDD_QF_PROMPT 32
#define IDC_QF_PROMPT_LABEL 69
#define IDC_QF_PROMPT_EDIT 70
#define IDC_QF_PROMPT_BROWSE 71

#ifndef RC_INVOKED
// Every text number above, for the test that the library holds them all.
inline constexpr unsigned kQfTextIds[] = {
    IDS_DISPATCHER_TITLE, IDS_DEFAULT_PAPER, IDS_DEFAULT_FONT_FACE, IDS_HELP_FILE_NAME,
    IDS_PRODUCT_NUMBER, IDS_JOBS_FOLDER_NAME, IDS_AUTOSAVE_FOLDER_NAME, IDS_URL_HOME,
    IDS_URL_SUPPORT, IDS_APP_TITLE, IDS_APP_TITLE_FULL, IDS_DRIVER_NAME, IDS_PRINTER_NAME,
    IDS_PORT_NAME, IDS_COMPANY_NAME, IDS_COPYRIGHT, IDS_INTERNAL_ERROR, IDS_PRESENT,
    IDS_CALL_FAILED, IDS_DETAILS_BUTTON, IDS_ERROR_NUMBERS};
#endif

// Texts of the string, title, file, registry, process and progress helpers.
#define IDS_SIZE_KB 10075              // ^1 number of kilobytes
#define IDS_SIZE_MB 10076              // ^1 number of megabytes, one decimal
#define IDS_DEFAULT_FILE_NAME 10308    // file name for documents without a usable title
#define IDS_CANCEL_BUTTON 10137        // caption of the progress window's Cancel button
#define IDS_HELP_BUTTON 10138          // caption of the conversion window's Help button
#define IDS_CANCELLING 10657           // status text once the user has cancelled
#define IDS_PLAIN_MESSAGE 10609        // ^1 the whole message, a sentence of its own
#define IDS_FILE_CREATE_FAILED 10011   // ^1 path, ^2 system error text
#define IDS_FILE_WRITE_FAILED 10012    // ^1 path, ^2 system error text
#define IDS_FILE_MISSING 10016         // ^1 path
#define IDS_FILE_DELETE_FAILED 10017   // ^1 path
#define IDS_FILE_COPY_FAILED 10019     // ^1 source file name, ^2 target path
#define IDS_FILE_OPEN_FAILED 10021     // ^1 path, ^2 system error text
#define IDS_FILE_SEEK_FAILED 10022     // ^1 path, ^2 system error text
#define IDS_FILE_READ_FAILED 10023     // ^1 path, ^2 system error text

// Texts of the papers.
#define IDS_PAPER_SIZE_INCHES 10064    // ^1 smaller, ^2 larger side in inches; 10063 + units 1
#define IDS_PAPER_SIZE_MM 10065        // ^1 smaller, ^2 larger side in millimetres; 10063 + units 2
#define IDS_PORTRAIT 10441
#define IDS_LANDSCAPE 10442

// Texts of the handler library.
#define IDS_NOT_A_JOB_FILE 10204       // ^1 path of a file that is neither a job file nor a packed one
#define IDS_UNPACKING_MEMBER 10245     // printf: number of the packed member being unpacked, member count
#define IDS_SETTINGS_FILE_CHANGED 10706 // ^1 path of a settings file edited since it was written (Yes/No)

// Texts of the PDF writer.
#define IDS_PDF_LEVEL_QUESTION 10466   // ^1 PDF version a feature needs, ^2 the fixed PDF level

// Texts of the dispatcher client.
#define IDS_NO_DISPATCHER 10066        // ^1 dispatcher title, ^2 full application title
#define IDS_DISPATCHER_DETAILS 10711   // ^1 application title, ^2 dispatcher title
#define IDS_DISPATCHER_MISSING 10712   // ^1 dispatcher title
#define IDS_DISPATCHER_RETRY 10713     // ^1 dispatcher title

// Texts of the dispatcher.
#define IDS_DISP_HANDED_OVER 10088     // ^1 dispatcher title
#define IDS_DISP_STARTED 10089         // ^1 dispatcher title
#define IDS_DISP_NOT_RUNNING 10312     // ^1 dispatcher title
#define IDS_DISP_ENDED 10313           // ^1 dispatcher title
#define IDS_DISP_NOT_ENDED 10314       // ^1 dispatcher title
#define IDS_DISP_JOB_LOST 10315        // ^1 dispatcher title, ^2 document name
#define IDS_DISP_ENDING 10469          // ^1 application title
#define IDS_DISP_VERSION_FILES 10483   // ^1 application title; details name the versions
#define IDS_DISP_NO_SHUTDOWN 10535     // ^1 application title
#define IDS_DISP_VERSION_DRIVER 10655  // ^1 application title; details name the versions

// Texts of the dialog and control helpers.
#define IDS_LIBRARY_NOT_LOADED 10091   // ^1 library file, ^2 system error text
#define IDS_BAD_FIELD 10702            // no inserts
#define IDS_INTEGER_RANGE 61714        // %1 lower, %2 upper bound (the prompt's own inserts, not ^n)

// Texts of the folder and terminal-services helpers.
#define IDS_FOLDER_CREATE_FAILED 10018 // ^1 path
#define IDS_NO_CLIENT_NAME 10779       // the remote session's computer name could not be read

// Texts of the package's printers.
#define IDS_CALL_FAILED_APP 10024      // ^1 platform call, ^2 system error text, ^3 full application title

// Texts of the job information dialog and the key names of the menus' shortcut column.
#define IDS_JOB_CHARSET_ANSI 10304     // character set of an 8-bit job file
#define IDS_JOB_CHARSET_UNICODE 10305  // character set of a Unicode job file
#define IDS_JOB_FONT_EMBEDDED 10306    // printf-style: %s face name of an embedded font
#define IDS_JOB_PAGES_DELETED 10515    // printf-style: %d pages with deleted ones, %d without, %d deleted
#define IDS_KEY_DEL 10616
#define IDS_KEY_INS 10617
#define IDS_KEY_SHIFT 10618
#define IDS_KEY_CTRL 10619
#define IDS_KEY_UP 10620
#define IDS_KEY_DOWN 10621

// The library's own controls and small dialogs: the web links' hand cursor, the Print button's
// image, the question whether a bookmark's children go with it, and the colour dialog (the
// system's colour dialog controls under their system ids, the two captions under ids of ours).
#define IDCUR_QF_HAND 6
#define IDB_QF_PRINT 1022
#define IDD_QF_CONFIRM_DELETE 1004
#define IDC_QF_DELETE_ONLY_ITEM 3074    // first of the radio group; the second follows it
#define IDC_QF_DELETE_WITH_CHILDREN 3075
#define IDD_QF_COLOR 1005
#define IDC_QF_COLOR_BASIC_LABEL 732    // "&Basic colors:", shortened to "&Colors:" without custom colours
#define IDC_QF_COLOR_CUSTOM_LABEL 733   // first of the custom-colour controls hidden without them

// The conversion window: its button bar, title and status texts, the summary page that stands in
// the Preview tab's place, the window's small icon, and the texts of its output commands.
#define IDS_VIEW_BUTTON 10322
#define IDS_SAVE_BUTTON 10323
#define IDS_SEND_BUTTON 10324
#define IDS_CLOSE_BUTTON 10325
#define IDS_PRINT_BUTTON 10504          // "..." is added after it
#define IDS_TITLE_CONVERTING 10316      // ^1 percent done
#define IDS_TITLE_ACTIVE 10317          // ^1 name, ^2 jobs text, ^3 pages text
#define IDS_TITLE_DONE_ACTIVE 10318     // ^1 name, ^2 jobs text, ^3 pages text, ^4 size text
#define IDS_TITLE_JOBS 10319            // ^1 number of jobs
#define IDS_TITLE_INACTIVE 10327        // ^1 jobs text, ^2 pages text
#define IDS_TITLE_DONE_JOBS 10328       // ^1 jobs text, ^2 pages text, ^3 size text
#define IDS_TITLE_DONE_ONE_JOB 10329    // ^1 pages text, ^2 size text
#define IDS_TITLE_ONE_PAGE 10532
#define IDS_TITLE_PAGES 10533           // ^1 number of pages
#define IDS_STATUS_PAGE_OF 10199        // ^1 page, ^2 pages
#define IDS_STATUS_ZOOM 10614           // ^1 percent
#define IDS_PDF_FILES 10307             // the save dialog's file type
#define IDS_WRITING_FILE 10311          // printf-style: %s file name (progress windows)
#define IDS_KEEP_LARGE_PDF 10256        // ^1 size text, ^2 application title
#define IDS_REFRESH_CLIPBOARD 10664     // no inserts
#define IDI_QF_WINDOW_SMALL 1002

// The mail client's repair, offered when its logon fails as a whole.
#define IDS_MAPI_REPAIR_NOT_ADMIN 10658   // ^1 client's display name, ^2 application title
#define IDS_MAPI_REPAIR_QUESTION 10659    // ^1 client's display name, ^2 application title
#define IDS_MAPI_REPAIR_DETAILS 10660     // ^1 client's display name, ^2 application title
#define IDS_MAPI_REPAIR_SHOW_ICONS 10661  // %1 client's display name
#define IDS_MAPI_REPAIR_REINSTALL 10662   // %1 client's display name

// The numbers of single windows and their texts, kept in files of their own.
#include "tabs_doc_ids.h"
#include "tabs_settings_ids.h"
#include "preview_ids.h"
#include "page_print_ids.h"
#include "bookmarks_mail_ids.h"
#include "rimport_ids.h"
#include "install_ids.h"
#include "companions_ids.h"
