// Numbers of the Settings, Customize and About tabs, the folders dialog and the new-printer dialog:
// their templates, controls and texts (qfx_ids.h includes this file; tabs_settings.rc holds them).
#pragma once

// The Settings tab.
#define IDD_QF_SETTINGS_TAB 303
#define IDS_SETTINGS_TAB 10201
#define IDS_DELETE_AUTOSAVED 10257        // ^1 total size of the automatically saved files
#define IDS_PDF_LEVEL_AUTO 10460          // 10460 + index: the PDF level's combo items
#define IDS_PDF_LEVEL_12 10461
#define IDS_PDF_LEVEL_13 10462
#define IDS_PDF_LEVEL_14 10463
#define IDS_PDF_LEVEL_15 10464
#define IDS_LEVEL_NEEDS_40_BIT 10465      // ^1 chosen PDF level (major.minor)
#define IDS_LEVEL_DROPS_PANEL 10610       // ^1 chosen PDF level, ^2 the panel chosen, ^3 the tab that chose it
#define IDS_LEVEL_DROPS_CAPTION 10611     // ^1 chosen PDF level, ^2 the window caption chosen, ^3 that tab
#define IDS_PUBLISH_QUESTION 10704
#define IDS_PUBLISH_DETAILS 10705         // ^1 application title
#define IDC_QF_AUTO_SAVE 3133
#define IDC_QF_SESSIONS 220
#define IDC_QF_SESSIONS_SPIN 221
#define IDC_QF_ASK_AUTO_SAVE 3134
#define IDC_QF_MAX_SIZE 222
#define IDC_QF_MAX_SIZE_SPIN 223
#define IDC_QF_MAX_SIZE_UNIT 3136
#define IDC_QF_UNIQUE_NAMES 3242
#define IDC_QF_SAVE_ON_CLOSE 3095
#define IDC_QF_LOAD_DISPATCHER 3160
#define IDC_QF_FOLDERS_GROUP 3286
#define IDC_QF_FOLDERS 3289
#define IDC_QF_CLIENT_FOLDERS 3287
#define IDC_QF_NEW_PRINTER 211
#define IDC_QF_SAVE_SETTINGS 191
#define IDC_QF_PDF_GROUP 3213
#define IDC_QF_SHOW_OWNER 3021
#define IDC_QF_PDF_LEVEL_LABEL 3046
#define IDC_QF_PDF_LEVEL 3047
#define IDC_QF_EMAIL 3209
#define IDC_QF_DELETE_AUTOSAVED 78

// The About tab.
#define IDD_QF_ABOUT_TAB 302
#define IDS_ABOUT_TAB 10326
#define IDS_HOME_TIP 10349
#define IDS_SUPPORT_TIP 10386
#define IDC_QF_ABOUT_PICTURE 3087
#define IDC_QF_ABOUT_TITLE 149
#define IDC_QF_ABOUT_NOTICE 317
#define IDC_QF_ABOUT_TEXT 311
#define IDC_QF_ABOUT_HOME 193
#define IDC_QF_ABOUT_SUPPORT 192
#define IDC_QF_ABOUT_HIDDEN 300

// The folders dialog.
#define IDD_QF_FOLDERS 53
#define IDS_EMPTY_AUTOSAVE_FOLDER 10503
#define IDS_OTHER_AUTOSAVE_FOLDER 10426   // ^1 the new folder
#define IDC_QF_JOBS_DIR 224
#define IDC_QF_JOBS_BROWSE 225
#define IDC_QF_JOBS_LABEL 3219
#define IDC_QF_AUTOSAVE_DIR 226
#define IDC_QF_AUTOSAVE_BROWSE 228
#define IDC_QF_AUTOSAVE_LABEL 3220
#define IDC_QF_DATA_DIR 227
#define IDC_QF_DATA_BROWSE 229
#define IDC_QF_DATA_LABEL 3288
#define IDC_QF_ALL_PRINTERS 3250
#define IDC_QF_DEFAULTS 104

// The new printer with a copy of the settings.
#define IDD_QF_NEW_PRINTER 50
#define IDS_PRINTER_NOT_ADDED 10081       // ^1 printer name, ^2 system error text
#define IDS_PRINTER_ADDED 10082           // ^1 printer name
#define IDS_PRINTER_NUMBERED 10083        // ^1 printer name, ^2 number
#define IDC_QF_NEW_PRINTER_NAME 73
#define IDC_QF_NEW_PRINTER_TEXT 182

// The Customize tab.
#define IDD_QF_CUSTOMIZE_TAB 1026
#define IDS_CUSTOMIZE_TAB 10665
#define IDC_QF_OPTIONS 3253
#define IDC_QF_TEST 3255
#define IDS_SHOW_PREVIEW_TAB 10715
#define IDS_SHOW_JOBS_MINITAB 10734
#define IDS_SHOW_BOOKMARKS_MINITAB 10749
#define IDS_SHOW_FONTS_TAB 10750
#define IDS_SHOW_DOCINFO_TAB 10751
#define IDS_SHOW_SECURITY_TAB 10752
#define IDS_SHOW_LINKS_TAB 10753
#define IDS_SHOW_BOOKMARKS_TAB 10754
#define IDS_SHOW_SETTINGS_TAB 10738
#define IDS_SHOW_ABOUT_TAB 10739
#define IDS_SHOW_VIEW_BUTTON 10755
#define IDS_SHOW_SAVE_BUTTON 10743
#define IDS_SHOW_SEND_BUTTON 10756
#define IDS_SHOW_HELP_BUTTON 10745
#define IDS_SHOW_CLOSE_BUTTON 10746
#define IDS_SHOW_PRINT_BUTTON 10742
#define IDS_PROGRAM_GROUP 10748
