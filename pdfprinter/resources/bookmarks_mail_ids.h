// Numbers of the texts and dialogs of the bookmark tree, the Bookmarks tab and the e-mail settings.
#pragma once

#define IDS_BOOKMARKS_CAPTION 10477        // the Bookmarks tab and mini tab
#define IDS_BOOKMARK_LEVEL_ROW 10478       // ^1 level, ^2 its heading format's description
#define IDS_FORMAT_FILES 10479             // description of the "fmt" files
#define IDS_CLIPBOARD_FORMAT 10485         // ^1 the clipboard's format's description
#define IDS_FORMAT_BOLD 10486
#define IDS_FORMAT_ITALIC 10487
#define IDS_BOOKMARK_RENAME 10490
#define IDS_BOOKMARK_DELETE 10491
#define IDS_FORMAT_FILE_BAD 10492          // ^1 path of a file that holds no heading formats
#define IDS_NO_FONT 10493
#define IDS_BOOKMARK_MOVE_HERE 10494       // ^1 the dragged bookmark's title
#define IDS_BOOKMARK_MOVE_HERE_ALL 10495   // ^1 the dragged bookmark's title (it has children)
#define IDS_BOOKMARK_DEMOTE 10496
#define IDS_BOOKMARK_PROMOTE 10497
#define IDS_FORMAT_DESCRIPTION 10498       // ^1 face, ^2 size, ^3 bold text, ^4 italic text
#define IDS_BOOKMARK_LEVEL_CURRENT 10499   // ^1 level
#define IDS_FORMAT_NOT_IN_DOC 10500
#define IDS_ALL_FILES 10221

#define IDD_QF_BOOKMARKS_TAB 324
#define IDD_QF_BOOKMARKS_MINI_TAB 338
#define IDD_QF_EMAIL_SETTINGS 1009
