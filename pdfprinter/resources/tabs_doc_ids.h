// Numbers of the Document info, Fonts, Security and Links tabs of the conversion window: their
// dialog templates, captions, list items and messages, and the controls the code reaches.
#pragma once

// Dialog templates and captions.
#define IDD_QF_DOCINFO_TAB 304
#define IDD_QF_FONTS_TAB 54
#define IDD_QF_SECURITY_TAB 323
#define IDD_QF_LINKS_TAB 3231
#define IDS_FONTS_TAB 10320
#define IDS_DOCINFO_TAB 10321
#define IDS_SECURITY_TAB 10429
#define IDS_LINKS_TAB 10447

// Document info: the items of the zoom, panel, caption and page-layout lists.
#define IDS_ZOOM_NONE 10603
#define IDS_ZOOM_FIT_WIDTH 10604
#define IDS_ZOOM_FIT_HEIGHT 10605
#define IDS_ZOOM_FIT_PAGE 10606
#define IDS_ZOOM_OWN_VALUE 10258
#define IDS_CAPTION_FILE_NAME 10607
#define IDS_CAPTION_TITLE 10608
#define IDS_PANEL_NONE 10624
#define IDS_PANEL_BOOKMARKS 10625
#define IDS_PANEL_THUMBNAILS 10626
#define IDS_PANEL_LAYERS 10627
#define IDS_LAYOUT_SINGLE 10629
#define IDS_LAYOUT_ONE_COLUMN 10630
#define IDS_LAYOUT_TWO_COLUMNS 10631

// Security: the repeated passwords do not match.
#define IDS_USER_PASSWORD_REPEAT 10438         // no inserts; the owner password is not shown
#define IDS_USER_PASSWORD_REPEAT_OWNER 10439   // no inserts; the owner password is shown
#define IDS_OWNER_PASSWORD_REPEAT 10440        // no inserts

// Links: the border lists and the sample's two labels.
#define IDS_LINK_WIDTH_1 10449
#define IDS_LINK_WIDTH_2 10450
#define IDS_LINK_WIDTH_3 10451
#define IDS_LINK_SOLID 10452
#define IDS_LINK_DOTTED 10453
#define IDS_LINK_SAMPLE_BEFORE 10454
#define IDS_LINK_SAMPLE_AFTER 10456
#define IDS_LINK_BORDER_NONE 10457
#define IDS_LINK_BORDER_UNDERLINE 10458
#define IDS_LINK_BORDER_BOX 10459

#ifndef RC_INVOKED
// Every text number above, for the test that the library holds them all.
inline constexpr unsigned kQfTabsDocTextIds[] = {
    IDS_FONTS_TAB, IDS_DOCINFO_TAB, IDS_SECURITY_TAB, IDS_LINKS_TAB, IDS_ZOOM_NONE, IDS_ZOOM_FIT_PAGE,
    IDS_ZOOM_FIT_WIDTH, IDS_ZOOM_FIT_HEIGHT, IDS_ZOOM_OWN_VALUE, IDS_CAPTION_FILE_NAME, IDS_CAPTION_TITLE,
    IDS_PANEL_NONE, IDS_PANEL_BOOKMARKS, IDS_PANEL_THUMBNAILS, IDS_PANEL_LAYERS, IDS_LAYOUT_SINGLE,
    IDS_LAYOUT_ONE_COLUMN, IDS_LAYOUT_TWO_COLUMNS, IDS_USER_PASSWORD_REPEAT, IDS_USER_PASSWORD_REPEAT_OWNER,
    IDS_OWNER_PASSWORD_REPEAT, IDS_LINK_WIDTH_1, IDS_LINK_WIDTH_2, IDS_LINK_WIDTH_3, IDS_LINK_SOLID,
    IDS_LINK_DOTTED, IDS_LINK_SAMPLE_BEFORE, IDS_LINK_SAMPLE_AFTER, IDS_LINK_BORDER_NONE,
    IDS_LINK_BORDER_UNDERLINE, IDS_LINK_BORDER_BOX};
#endif
