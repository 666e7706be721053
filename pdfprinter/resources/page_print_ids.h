// Numbers of the texts and the dialog of printing pages on a real printer (included by qfx_ids.h).
#pragma once

// Keywords of a print job's name template; the section markers stay in a template's stored form.
#define IDS_KEYWORD_DATE 10123
#define IDS_KEYWORD_DATE_TIME 10124
#define IDS_KEYWORD_PAGE 10125
#define IDS_KEYWORD_PAGES 10126
#define IDS_KEYWORD_RESERVED 10127
#define IDS_KEYWORD_USER 10128
#define IDS_KEYWORD_TITLE 10129
#define IDS_KEYWORD_COMPUTER 10130
#define IDS_KEYWORD_PRINTER 10131
#define IDS_SECTION_LEFT 10132
#define IDS_SECTION_CENTER 10133
#define IDS_SECTION_RIGHT 10134
#define IDS_KEYWORD_NEW_LINE 10135
#define IDS_KEYWORD_WINDOWS 10590
#define IDS_SECTION_INSIDE 10525
#define IDS_SECTION_OUTSIDE 10524
#define IDS_DEFAULT_TITLE 10169         // the title keyword's value before a title is known
#define IDS_DEFAULT_PRINTER 10176       // the printer keyword's value before a printer is known

// Printing pages.
#define IDS_PRINTING_ON 10142           // ^1 destination printer
#define IDS_PRINT_JOB_FAILED 10294      // ^1 destination printer

// The print-pages dialog.
#define IDD_QF_PRINT_PAGES 1023
#define IDC_QF_PRINT_PRINTER 132
#define IDC_QF_PRINT_PROPERTIES 153
#define IDC_QF_PRINT_COPIES 178
#define IDC_QF_PRINT_SPIN 179
#define IDC_QF_PRINT_COLLATE 213
#define IDC_QF_PRINT_COLLATE_PICTURE 214
#define IDC_QF_PRINT_COPIES_GROUP 104

#ifndef RC_INVOKED
// Every text number above, for the test that the library holds them all.
inline constexpr unsigned kPagePrintTextIds[] = {
    IDS_KEYWORD_DATE, IDS_KEYWORD_DATE_TIME, IDS_KEYWORD_PAGE, IDS_KEYWORD_PAGES, IDS_KEYWORD_RESERVED,
    IDS_KEYWORD_USER, IDS_KEYWORD_TITLE, IDS_KEYWORD_COMPUTER, IDS_KEYWORD_PRINTER, IDS_SECTION_LEFT,
    IDS_SECTION_CENTER, IDS_SECTION_RIGHT, IDS_KEYWORD_NEW_LINE, IDS_KEYWORD_WINDOWS, IDS_SECTION_INSIDE,
    IDS_SECTION_OUTSIDE, IDS_DEFAULT_TITLE, IDS_DEFAULT_PRINTER, IDS_PRINTING_ON, IDS_PRINT_JOB_FAILED};
#endif
